/*
 * Brings the flag files in the executable's folder in line with the enabled flags, and keeps a
 * JSON list of the ones it created so that it removes no others. apply_managed_flags loads the
 * list into a set, goes through the fixed flag table creating or deleting files, and writes the
 * set back once at the end if it changed. The way to a file is checked for links before the list
 * is read and before a file is created, removed or rewritten.
 */
#include "install/game_files/managed_flags.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "app/json_file_store.hpp"
#include "files/file_ops.hpp"
#include "files/folder_walk.hpp"
#include "files/link_check.hpp"
#include "install_config/install_config.hpp"
#include "platform/json_read.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::install {
namespace {

namespace fs = std::filesystem;

// Where a name of the executable's folder is reached from: the game's root folder and its
// relative path when the layout holds, else the folder itself.
struct Place {
  fs::path base;
  std::string relative;
};
Place place_of(const fs::path& binaries_folder, std::string_view name) {
  if (auto root = install_config::game_root_from_exe(binaries_folder))
    return {*root, "Morrow/Binaries/Win64/" + std::string(name)};
  return {binaries_folder, std::string(name)};
}

bool links_clear(const Place& place) {
  return files::check_no_links(place.base, place.relative) == files::LinkCheck::Clear;
}

// Every problem ends in an empty set: a link on the way, a list that cannot be read or parsed, or
// JSON that is not an array. With an empty set no flag file counts as the launcher's own, so none
// is removed.
std::set<std::string> read_managed_set(const fs::path& binaries_folder) {
  std::set<std::string> out;
  if (!links_clear(place_of(binaries_folder, kManagedFlagsFile))) return out;
  auto bytes = app::JsonFileStore(binaries_folder).read_bytes(kManagedFlagsFile);
  if (!bytes || !*bytes) return out;
  const auto parsed = platform::read_json(**bytes).value_or(nlohmann::json());
  if (!parsed.is_array()) return out;
  std::set<std::string> names;
  for (const auto& item : parsed) {
    // One entry that is not a string voids the whole list, since out is still empty here:
    // ["VERBOSE_DIAG.flag", 3] gives no names, not one.
    if (!item.is_string()) return out;
    names.insert(item.get<std::string>());
  }
  return names;
}

app::CodedError flag_failure(std::string_view code, std::string_view file, const std::string& why) {
  return app::core_error_with_detail(code, {{"filename", std::string(file)}}, why);
}

}  // namespace

[[nodiscard]] std::expected<void, app::CodedError> apply_managed_flags(
    const fs::path& binaries_folder, const std::vector<std::string>& enabled) {
  auto managed = read_managed_set(binaries_folder);
  bool changed = false;
  for (const auto& row : kManagedFlagFiles) {
    const Place place = place_of(binaries_folder, row.file);
    const bool on = std::find(enabled.begin(), enabled.end(), row.flag) != enabled.end();
    const fs::path path = binaries_folder / platform::utf8_path(row.file);
    std::error_code ec;
    const bool exists = fs::exists(path, ec);
    if (on) {
      // The file is not added to the set, so turning the flag off later leaves it in place.
      if (exists) continue;  // whoever made it
      if (!links_clear(place))
        return std::unexpected(flag_failure("CORE_INSTALL_ENABLE_FILE", row.file, "a link on the way"));
      auto spot = files::walk_to_game_file(place.base, place.relative, false);
      if (!spot)
        return std::unexpected(
            flag_failure("CORE_INSTALL_ENABLE_FILE", row.file, spot.error().error.message()));
      auto created = files::create_part_file(*spot);
      if (!created)
        return std::unexpected(flag_failure("CORE_INSTALL_ENABLE_FILE", row.file, created.error().message()));
      // Recorded only once the file has been created, so a failed creation claims nothing.
      managed.insert(std::string(row.file));
      changed = true;
    } else if (managed.erase(std::string(row.file)) > 0) {
      changed = true;
      // The file is already gone, so only its name has to leave the list.
      if (!exists) continue;
      if (!links_clear(place))
        return std::unexpected(flag_failure("CORE_INSTALL_DISABLE_FILE", row.file, "a link on the way"));
      auto spot = files::walk_to_game_file(place.base, place.relative, false);
      if (!spot)
        return std::unexpected(
            flag_failure("CORE_INSTALL_DISABLE_FILE", row.file, spot.error().error.message()));
      // A failure returns before the list is written: the name stays recorded on disk, and a later
      // call with the flag still off tries the removal again.
      if (auto removed = files::remove_file_at(*spot); !removed)
        return std::unexpected(
            flag_failure("CORE_INSTALL_DISABLE_FILE", row.file, removed.error().message()));
    }
  }
  if (changed && links_clear(place_of(binaries_folder, kManagedFlagsFile))) {
    nlohmann::json names = nlohmann::json::array();
    for (const auto& name : managed) names.push_back(name);  // a std::set keeps byte order
    (void)app::JsonFileStore(binaries_folder).write_bytes(kManagedFlagsFile, names.dump());
  }
  return {};
}

}  // namespace qlm::install
