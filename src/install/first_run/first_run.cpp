#include "install/first_run/first_run.hpp"

#include <atomic>
#include <iostream>
#include <nlohmann/json.hpp>
#include <thread>

#include "app/app_data_dir.hpp"
#include "app/coded_error_code.hpp"
#include "app/dialog_texts.hpp"
#include "app/native_prompts.hpp"
#include "app/path_text.hpp"
#include "app/ui_locale.hpp"
#include "install_config/game_folder.hpp"
#include "install_config/install_config.hpp"
#include "install_config/starter_choice.hpp"
#include "platform/atomic_file.hpp"
#include "platform/data_folders.hpp"
#include "platform/fixed_drives.hpp"
#include "platform/json_read.hpp"
#include "platform/named_thread.hpp"
#include "platform/utf8_path.hpp"
#include "servers/server_list_file.hpp"

namespace qlm::install {
namespace {

namespace fs = std::filesystem;

std::atomic<bool> g_thread_running{false};
std::atomic<bool> g_handled{false};

std::string ascii_lower(std::string text) {
  for (auto& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::optional<std::string> install_json_exe(std::string_view bytes) {
  const auto parsed = platform::read_json(bytes).value_or(nlohmann::json());
  if (!parsed.is_object()) return std::nullopt;
  auto found = parsed.find("game_exe_path");
  if (found == parsed.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

std::optional<fs::path> probe_earlier_launcher(const fs::path& roaming) {
  const fs::path state = roaming / platform::utf8_path(kEarlierLauncherFolder);
  const auto roots = platform::fixed_drive_roots();
  if (auto folder = install_config::probe_game_folder(state, roots, "install.json", install_json_exe))
    return folder;
  return install_config::probe_game_folder(state, roots, "servers.json",
                                           servers::lax_official_game_exe_path_of);
}

void mark_first_run_done(const FirstRunContext& context) {
  g_handled = true;
  if (auto data = context.data_dir())
    (void)platform::write_file_atomically(*data / platform::utf8_path(kFirstRunFile), kFirstRunMarker);
}

// Every component exists and none is a link; the folder still checks out as trusted, at the
// same canonical place.
bool first_run_folder_acceptable(const fs::path& folder) {
  if (!install_config::components_real(folder)) return false;
  const auto checked = install_config::check_game_folder_candidate(folder);
  return checked.kind == install_config::FolderCheckKind::trusted && checked.folder == folder;
}

}  // namespace

std::string game_folder_category(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& part : folder.relative_path())
    if (!part.empty() && part != ".") names.push_back(ascii_lower(platform::path_utf8(part)));
  if (names.size() < 2) return "root";
  if (names[0] == "program files" || names[0] == "program files (x86)") return "program-files";
  return "other";
}

std::vector<fs::path> earlier_launcher_game_folder() {
  auto roaming = platform::roaming_data_dir();
  if (!roaming) return {};
  if (auto folder = probe_earlier_launcher(*roaming)) return {*folder};
  return {};
}

FirstRunContext default_first_run_context() {
  FirstRunContext c;
  c.data_dir = []() -> std::optional<fs::path> {
    auto folder = app::app_data_dir();
    if (!folder) return std::nullopt;
    return *folder;
  };
  c.roaming_dir = []() -> std::optional<fs::path> {
    auto folder = platform::roaming_data_dir();
    if (!folder) return std::nullopt;
    return *folder;
  };
  c.sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
  return c;
}

bool first_run_due(const FirstRunContext& context, bool forced) {
  if (g_handled) return false;
  const auto data = context.data_dir();
  if (data) {
    // A game folder known from stored state alone ends it: no drives searched, nobody asked.
    std::optional<fs::path> configured;
    if (auto exe = install_config::read_install_config(*data)) configured = platform::utf8_path(*exe);
    const auto pick =
        install_config::pick_game_folder(install_config::stored_starter_folder(*data),
                                         install_config::inspect_starter_folder(configured), {}, {});
    if (pick.kind == install_config::FolderPick::Kind::known ||
        pick.kind == install_config::FolderPick::Kind::needs_fix)
      return false;
  }
  if (forced) return true;
  if (!data) return true;
  std::error_code ec;
  return !fs::exists(*data / platform::utf8_path(kFirstRunFile), ec);
}

void run_first_run(fw::App& app, const FirstRunContext& context, bool forced) {
  if (!first_run_due(context, forced)) return;
  const auto roaming = context.roaming_dir();
  if (!roaming) return;  // stays due
  const auto found = probe_earlier_launcher(*roaming);
  const auto checked =
      found ? install_config::check_game_folder_candidate(*found) : install_config::FolderCheck{};
  if (checked.kind == install_config::FolderCheckKind::not_game_folder) {
    mark_first_run_done(context);
    return;
  }
  const std::string folder_text = app::path_text(checked.folder);
  if (checked.kind == install_config::FolderCheckKind::trusted) {
    std::cerr << "first run: a Gravewind folder was found (category " << game_folder_category(checked.folder)
              << ")\n";
    for (int attempt = 0; attempt < kFirstRunAttempts && first_run_due(context, forced); ++attempt) {
      auto answer =
          app::show_prompt_if_free(app, app::game_folder_dialog_text(app::current_ui_locale(), folder_text));
      if (!answer) {
        if (app::coded_error_code(answer.error()) != app::kPromptBusy) return;
        context.sleep(kFirstRunRetry);
        continue;
      }
      if (*answer && first_run_folder_acceptable(checked.folder)) {
        if (auto data = context.data_dir())
          (void)install_config::save_starter_folder_choice(*data, checked.folder);
      }
      mark_first_run_done(context);
      return;
    }
    return;
  }
  std::cerr << "first run: a Gravewind folder was found but is not trusted (category "
            << game_folder_category(checked.folder) << ")\n";
  for (int attempt = 0; attempt < kFirstRunAttempts && first_run_due(context, forced); ++attempt) {
    auto shown =
        app::ask_first_run_folder(app, app::folder_hint_dialog_text(app::current_ui_locale(), folder_text));
    if (!shown) {
      if (app::coded_error_code(shown.error()) != app::kPromptBusy) return;
      context.sleep(kFirstRunRetry);
      continue;
    }
    mark_first_run_done(context);
    return;
  }
}

void spawn_first_run_thread(fw::App& app, bool forced) {
  if (g_thread_running.exchange(true)) return;
  const bool started = platform::spawn_named_thread("first-run", [&app, forced] {
    run_first_run(app, default_first_run_context(), forced);
    g_thread_running = false;
  });
  if (!started) g_thread_running = false;  // the first run stays due for the next start
}

std::optional<std::string> take_first_run_game(const app::FirstRunState& state) {
  if (!state.requested()) return std::nullopt;
  return std::string(app::kFirstRunGame);
}

void reset_first_run_for_tests() { g_handled = false; }

}  // namespace qlm::install
