/*
 * Keeps one process-wide set of path texts behind a mutex. Each call locks only for its own lookup
 * or change, so a check followed by a remember is not one atomic step.
 */
#include "files/staging_registry.hpp"

#include <mutex>
#include <set>
#include <string>

namespace qlm::files {
namespace {

struct Registry {
  std::mutex mutex;
  // Native text is compared as it stands: "a/b" and "a/./b" are two entries.
  std::set<std::filesystem::path::string_type> paths;
};

Registry& registry() {
  static Registry* r = new Registry();  // lives to the end of the process, past static destructors
  return *r;
}

}  // namespace

void remember_staging_file(const std::filesystem::path& path) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.paths.insert(path.native());
}

void forget_staging_file(const std::filesystem::path& path) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.paths.erase(path.native());
}

bool is_remembered_staging_file(const std::filesystem::path& path) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  return r.paths.contains(path.native());
}

}  // namespace qlm::files
