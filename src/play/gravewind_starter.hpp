#pragma once
// The starter program of the game folder ("qlm-start.exe") and its companion file
// ("qlm-start.json"): the file's exact content and its rewrite, the hold on it while a launch
// starts, the last check before a launch, the game's row of the adapter table and its pins.
// Blocking file-system work; nothing here logs or asks the player.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/coded_error.hpp"
#include "launch/adapters/adapter_records.hpp"
#include "platform/unique_fd.hpp"

namespace qlm::play {

// The 64 bytes the starter reads: no byte-order mark, no white space, no line end.
inline constexpr std::string_view kStarterJson =
    R"({"gameExe":"Morrow/Binaries/Win64/Gravewind-Win64-Shipping.exe"})";

inline constexpr std::string_view kFolderUnsafe = "CORE_GAME_GRAVEWIND_FOLDER_UNSAFE";
inline constexpr std::string_view kStarterUnavailable = "CORE_GAME_GRAVEWIND_STARTER_UNAVAILABLE";
inline constexpr std::string_view kStarterMissing = "CORE_GAME_GRAVEWIND_STARTER_MISSING";
inline constexpr std::string_view kStarterOutdated = "CORE_GAME_GRAVEWIND_STARTER_OUTDATED";
inline constexpr std::string_view kStarterWriteFailed = "CORE_GAME_UPDATE_FAILED";

// What the applied overlay record of a game folder says of the starter.
struct AppliedStarterPin {
  launch::StarterPin pin;
};
struct AppliedStarterUnreadable {};  // a record that cannot be read or names no starter
struct AppliedStarterNoRecord {};    // nothing applied to this folder
using AppliedStarter = std::variant<AppliedStarterPin, AppliedStarterUnreadable, AppliedStarterNoRecord>;

// The folder's entry in the update controller's applied record ("applied.json" of its state folder).
AppliedStarter applied_starter_of(const std::filesystem::path& state_folder,
                                  const std::filesystem::path& game_folder);

enum class StarterWrite { written, unchanged };
// Brings qlm-start.json into its exact form; only called when qlm-start.exe is a file there.
[[nodiscard]] std::expected<StarterWrite, app::CodedError> write_starter_json(
    const std::filesystem::path& game_folder);

// The starter file held open for reading while the starter starts, after the folder and both
// starter files passed the trust check (so no other account can change them meanwhile); the
// caller closes it. CORE_GAME_GRAVEWIND_FOLDER_UNSAFE on any failure.
[[nodiscard]] std::expected<platform::UniqueFd, app::CodedError> hold_starter_json(
    const std::filesystem::path& starter_program);

// The last check before a launch: none when ready, else its code.
std::optional<app::CodedError> starter_status(const std::filesystem::path& game_folder,
                                              const AppliedStarter& applied);

// The starter codes of the two adapter refusals; any other code unchanged.
app::CodedError starter_error_code(const app::CodedError& error);

// The accepted starter builds: the applied pin (hash lower-cased), none for an unreadable
// record, the built-in pins without a record.
std::vector<launch::StarterPin> starter_pins(const AppliedStarter& applied);
std::vector<launch::StarterPin> builtin_starter_pins();

// The table of one row, "gravewind": program FOLDER/qlm-start.exe (none without a folder),
// arguments --ticket {ticket} --device {device_id}, the pins, both flags set.
launch::AdapterTable game_adapter_table(const std::optional<std::filesystem::path>& folder,
                                        std::vector<launch::StarterPin> pins);
// The folder of the "gravewind" row's program, or none.
std::optional<std::filesystem::path> adapter_game_folder(const launch::AdapterTable& table);

}  // namespace qlm::play
