#include "install/base/launcher_folders.hpp"

#include <vector>

#include "app/app_data_dir.hpp"
#include "app/log_writer.hpp"
#include "platform/data_folders.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::install {
namespace {

namespace fs = std::filesystem;

// Whether `inner` is `outer` or lies below it, component by component.
bool within(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i)
    if (i == inner.end() || *i != *o) return false;
  return true;
}

// The path with every link of its existing part resolved; itself when even that fails.
platform::NormalFolder resolved(const platform::NormalFolder& path) {
  std::error_code ec;
  auto out = fs::weakly_canonical(path.path(), ec);
  return ec ? path : platform::NormalFolder(out);
}

}  // namespace

bool inside_launcher_folders(const platform::NormalFolder& folder) {
  std::vector<fs::path> own;
  if (auto data = platform::roaming_data_dir())
    own.push_back(*data / platform::utf8_path(app::kApplicationIdentifier));
  if (auto local = platform::local_data_dir())
    own.push_back(*local / platform::utf8_path(app::kApplicationIdentifier));
  if (auto cache = platform::cache_data_dir())
    own.push_back(*cache / platform::utf8_path(app::kApplicationIdentifier));
  // The log folder's parent: the launcher's local folder holds the content-pak record too.
  if (auto logs = app::log_folder()) own.push_back(logs->parent_path());
  const platform::NormalFolder real = resolved(folder);
  for (const auto& o : own) {
    const platform::NormalFolder mine(o);
    if (within(folder, mine) || within(real, resolved(mine))) return true;
  }
  return false;
}

}  // namespace qlm::install
