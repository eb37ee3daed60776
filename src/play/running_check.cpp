#include "play/running_check.hpp"

#include "app/app_data_dir.hpp"
#include "app/game_run_notifier.hpp"
#include "app/launch_flags.hpp"
#include "framework/task_runtime.hpp"
#include "install_config/install_config.hpp"
#include "launch/adapters/adapter_records.hpp"
#include "play/game_folder_resolution.hpp"
#include "launch/process/game_processes.hpp"
#include "platform/ascii_case.hpp"
#include "platform/exe_pin.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::play {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kGameExeRelative = "Morrow/Binaries/Win64/Gravewind-Win64-Shipping.exe";

std::atomic<bool> g_last_known{false};
std::atomic<std::uint32_t> g_unknown_in_a_row{0};
std::atomic<bool> g_watching{false};

void add_once(std::vector<fs::path>& list, const fs::path& path) {
  for (const auto& p : list)
    if (same_path(p, path)) return;
  list.push_back(path);
}

}  // namespace

bool same_path(const fs::path& a, const fs::path& b) {
  if (platform::normalize_path_text(a) == platform::normalize_path_text(b)) return true;
  std::error_code ea, eb;
  const auto ca = fs::canonical(a, ea), cb = fs::canonical(b, eb);
  if (ea || eb) return false;
  return platform::normalize_path_text(ca) == platform::normalize_path_text(cb);
}

std::vector<fs::path> game_exe_candidates(const std::optional<fs::path>& extra) {
  std::vector<fs::path> folders;
  if (extra) folders.push_back(*extra);
  if (auto resolved = launch::resolve_game_folder()) folders.push_back(*resolved);
  std::vector<fs::path> out;
  for (const auto& f : folders) add_once(out, f / platform::utf8_path(kGameExeRelative));
  if (auto dir = app::app_data_dir())
    if (auto configured = install_config::read_install_config(*dir)) {
      const fs::path exe = platform::utf8_path(*configured);
      if (platform::ascii_iequals(platform::path_utf8(exe.filename()), install_config::kGameExeName))
        add_once(out, exe);
    }
  return out;
}

GameProcessCheck game_process_check(const std::vector<fs::path>& candidates) {
  std::optional<bool> observed = false;
  if (!candidates.empty()) {
    auto listed = launch::find_game_process_by_path(install_config::kGameExeName);
    if (!listed) {
      observed.reset();
    } else {
      for (const auto& p : *listed) {
        if (p.command_line && launch::is_server_instance(*p.command_line)) continue;
        if (!p.image_path) continue;
        bool match = false;
        for (const auto& c : candidates) match = match || same_path(platform::utf8_path(*p.image_path), c);
        if (match) {
          observed = true;
          break;
        }
      }
    }
  }
  GameProcessCheck out;
  out.launch_game = launch::adapter_launch_state().note_game_observation(observed);
  if (!observed) {
    const auto before = g_unknown_in_a_row.fetch_add(1);
    out.running = before < kUnknownAnswersRepeated ? g_last_known.load() : false;
  } else {
    out.running = *observed;
    g_last_known.store(*observed);
    g_unknown_in_a_row.store(0);
  }
  return out;
}

bool is_game_running_for(const std::optional<fs::path>& extra, std::string_view game_id) {
  if (game_id != launch::kGravewindId) return launch::running_adapter_game() == game_id;
  const auto check = game_process_check(game_exe_candidates(extra));
  return check.launch_game == launch::kGravewindId || check.running;
}

bool game_run_watch_running() { return g_watching.load(); }

bool start_run_watch(std::shared_ptr<fw::AppLink> link, std::chrono::milliseconds interval,
                     std::function<bool()> runs) {
  if (g_watching.exchange(true)) return false;
  // Whichever way the chain ends (the game gone, closing, its application gone), one may start again.
  auto ended = [] { g_watching.store(false); };
  fw::TaskRuntime::shared().repeat_after(
      interval, interval, link,
      [link, runs = std::move(runs)] {
        if (app::launcher_closing()) return false;
        if (runs()) return true;
        // The application may have gone during the look: the link tells it only while it stands.
        (void)link->with([](fw::App&) { app::notify_game_run_changed(); });
        return false;
      },
      std::move(ended));
  return true;
}

bool start_game_run_watch(std::shared_ptr<fw::AppLink> link, std::vector<fs::path> candidates) {
  return start_run_watch(std::move(link), kRunWatchInterval, [candidates = std::move(candidates)] {
    const auto check = game_process_check(candidates);
    return check.launch_game || check.running;
  });
}

}  // namespace qlm::play
