#include "framework/plugins/window_state_file.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/atomic_file.hpp"
#include "platform/data_folders.hpp"
#include "platform/json_read.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::fw {
namespace {

// A state file is a few hundred bytes; anything far larger is not ours.
constexpr std::uintmax_t kMaxFileSize = 1024 * 1024;
// Sizes beyond any screen are treated as damage, not applied.
constexpr int kMaxExtent = 100000;

std::optional<int> read_int(const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number_integer()) return std::nullopt;
  const auto v = it->get<long long>();
  if (v < -kMaxExtent || v > kMaxExtent) return std::nullopt;
  return static_cast<int>(v);
}

std::optional<bool> read_bool(const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

}  // namespace

Json SavedWindowState::to_json() const {
  Json j{{"width", width}, {"height", height}};
  if (x && y) {
    j["x"] = *x;
    j["y"] = *y;
  }
  j["maximized"] = maximized;
  j["visible"] = visible;
  j["decorated"] = decorated;
  j["fullscreen"] = fullscreen;
  return j;
}

std::optional<SavedWindowState> SavedWindowState::from_json(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  SavedWindowState s;
  auto w = read_int(j, "width");
  auto h = read_int(j, "height");
  auto maximized = read_bool(j, "maximized");
  auto visible = read_bool(j, "visible");
  auto decorated = read_bool(j, "decorated");
  auto fullscreen = read_bool(j, "fullscreen");
  if (!w || !h || *w <= 0 || *h <= 0 || !maximized || !visible || !decorated || !fullscreen)
    return std::nullopt;
  s.width = *w;
  s.height = *h;
  s.maximized = *maximized;
  s.visible = *visible;
  s.decorated = *decorated;
  s.fullscreen = *fullscreen;
  auto x = read_int(j, "x");
  auto y = read_int(j, "y");
  if (x && y) {
    s.x = x;
    s.y = y;
  }
  return s;
}

SavedWindowStates read_window_states(const std::filesystem::path& file) {
  SavedWindowStates out;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, ec))) return out;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec || size > kMaxFileSize) return out;
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const Json j = platform::read_ordered_json(text).value_or(Json());
  if (!j.is_object()) return out;
  for (const auto& [label, value] : j.items()) {
    if (auto s = SavedWindowState::from_json(value)) out.emplace(label, *s);
  }
  return out;
}

[[nodiscard]] std::expected<void, std::string> write_window_states(const std::filesystem::path& file,
                                                                   const SavedWindowStates& states) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec)
    return std::unexpected("cannot create " + platform::path_utf8(file.parent_path()) + ": " + ec.message());
  Json j = Json::object();
  for (const auto& [label, s] : states) j[label] = s.to_json();
  return platform::write_file_atomically(file, j.dump(2));
}

[[nodiscard]] std::expected<std::filesystem::path, std::string> window_state_path(
    const std::string& identifier, const std::string& file_name) {
  auto roaming = platform::roaming_data_dir();
  if (!roaming) return std::unexpected(roaming.error().message);
  return *roaming / platform::utf8_path(identifier) / platform::utf8_path(file_name);
}

}  // namespace qlm::fw
