#pragma once
// The player's stored game folder, "gravewind-starter.json" in the application-data folder
// ({"version": 1, "folder": TEXT}, pretty-printed), and the quiet ways of finding a game folder
// without asking: the stored choice, the install configuration's candidates, the earlier
// launcher's state files and the drive scan, chosen among by one rule.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/record_codec.hpp"
#include "install_config/game_folder.hpp"

namespace qlm::install_config {

inline constexpr std::uint64_t kStarterChoiceLimit = 4096;

struct StarterChoice {
  std::uint32_t version = 1;
  std::string folder;
};

// The stored folder: none when the file is missing, not a regular file, over 4096 bytes, not
// the record, of another version, or when its folder is not a plain local path.
std::optional<std::filesystem::path> load_starter_folder_choice(const std::filesystem::path& choice_file);

// Stores the canonical folder when the folder check says trusted; false otherwise or when the
// write fails.
bool write_starter_choice(const std::filesystem::path& choice_file, const std::filesystem::path& folder);

// In the application-data folder; a failed write prints one line to standard error.
bool save_starter_folder_choice(const std::filesystem::path& data_dir, const std::filesystem::path& folder);

// Stores the game folder above the executable, or removes the choice file when there is none or
// it cannot be stored.
bool replace_starter_folder_choice(const std::filesystem::path& choice_file,
                                   const std::filesystem::path& exe);

// The check of the stored folder; not a game folder when nothing usable is stored.
FolderCheck stored_starter_folder(const std::filesystem::path& data_dir);

// The install configuration's candidates: the executable's folder, then the game folder above it.
std::vector<std::filesystem::path> inspect_starter_folder(const std::optional<std::filesystem::path>& exe);

// Two candidates per fixed root: ROOT/Gravewind, ROOT/Games/Gravewind.
std::vector<std::filesystem::path> candidate_game_folders(const std::vector<std::filesystem::path>& roots);

struct FolderPick {
  enum class Kind { known, discovered, needs_fix, no_folder };
  Kind kind = Kind::no_folder;
  std::filesystem::path folder;
  bool from_stored_choice = false;
};

// The stored choice first (trusted: known; untrusted: needs fix), then each list in turn: its
// first trusted folder (known for the configuration's list, discovered for the others), else its
// first untrusted one (needs fix). Folders are checked lazily, one at a time.
FolderPick pick_game_folder(const FolderCheck& stored, const std::vector<std::filesystem::path>& configured,
                            const std::vector<std::filesystem::path>& earlier_launcher,
                            const std::vector<std::filesystem::path>& drive_scan);

// Turns a state file's bytes into the game executable path it records, or none.
using ExePathReader = std::function<std::optional<std::string>(std::string_view bytes)>;

// The game folder that an earlier launcher's state file records: the file reached without links
// (at most 65,536 bytes), its executable named Gravewind-Win64-Shipping.exe (any case) in
// Morrow/Binaries/Win64, a plain file reached without links, and the game folder above it on one
// of the fixed roots (a local volume). None for every other case.
std::optional<std::filesystem::path> probe_game_folder(const std::filesystem::path& state_folder,
                                                       const std::vector<std::filesystem::path>& fixed_roots,
                                                       std::string_view file_name,
                                                       const ExePathReader& reader);

}  // namespace qlm::install_config

template <>
struct qlm::app::RecordForm<qlm::install_config::StarterChoice> {
  using C = qlm::install_config::StarterChoice;
  static constexpr std::string_view name = "StarterChoice";
  static constexpr bool strict = true;
  static constexpr ArrayForm arrays = ArrayForm::refused;
  static constexpr auto fields = std::tuple{field("version", &C::version), field("folder", &C::folder)};
};
