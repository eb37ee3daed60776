#pragma once
// The first run: when no game folder is known yet, the game folder that the earlier product
// line's launcher (state folder "games.ashveil.launcher" in the roaming data folder) recorded is
// offered to the player once, through the one native-prompt slot, as tasks of the application
// (its retries end with it). It
// ends by writing "first-run.json" ({"version":1}), so it is not offered again.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/first_run_state.hpp"
#include "framework/app.hpp"

namespace qlm::install {

inline constexpr std::string_view kFirstRunFile = "first-run.json";
inline constexpr std::string_view kFirstRunMarker = R"({"version":1})";
inline constexpr std::string_view kEarlierLauncherFolder = "games.ashveil.launcher";
inline constexpr int kFirstRunAttempts = 60;
inline constexpr std::chrono::seconds kFirstRunRetry{2};

// "root" (fewer than two names below the root), "program-files" or "other".
std::string game_folder_category(const std::filesystem::path& folder);

// At most one game folder the earlier launcher's install.json, else its servers.json, records
// (without the trust check); empty when the roaming folder cannot be resolved.
std::vector<std::filesystem::path> earlier_launcher_game_folder();

// What the flow needs from outside; the defaults are the process's own.
struct FirstRunContext {
  std::function<std::optional<std::filesystem::path>()> data_dir;     // the application-data folder
  std::function<std::optional<std::filesystem::path>()> roaming_dir;  // the roaming data folder
  // Runs `next` after the delay (the retry of a busy prompt slot).
  std::function<void(std::chrono::milliseconds, std::function<void()> next)> later;
};
// The process's own, its retries delayed tasks of the application behind `link`.
FirstRunContext default_first_run_context(std::shared_ptr<fw::AppLink> link);

// Whether the first run is due now (never once this process marked it done).
bool first_run_due(const FirstRunContext& context, bool forced);

// The flow, begun on the calling thread and continued through `context.later`; it reaches the
// application only through `link`, and ends once it is gone. `ended` runs when it has ended.
void run_first_run(std::shared_ptr<fw::AppLink> link, const FirstRunContext& context, bool forced,
                   std::function<void()> ended = {});

// Starts the first run as a task of the application unless one runs.
void spawn_first_run_thread(fw::App& app, bool forced);

// "gravewind" while the pending flag is set; the flag stays as it is.
std::optional<std::string> take_first_run_game(const app::FirstRunState& state);

// Forgets that this process marked the first run done (tests).
void reset_first_run_for_tests();

}  // namespace qlm::install
