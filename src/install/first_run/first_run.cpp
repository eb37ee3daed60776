/*
 * Offers the player a game folder that an earlier launcher recorded, and remembers that it was
 * offered. A flow starts only while it is due, probes the stored files, checks the folder found,
 * and then shows a prompt, trying again later while another prompt is open. All steps share one
 * Offer object, whose destruction reports the end. Two process-wide flags keep flows from
 * overlapping and from repeating after one was marked done.
 */
#include "install/first_run/first_run.hpp"

#include <atomic>
#include <nlohmann/json.hpp>

#include "app/app_data_dir.hpp"
#include "app/dialog_texts.hpp"
#include "app/log_writer.hpp"
#include "app/native_prompts.hpp"
#include "app/path_text.hpp"
#include "app/ui_locale.hpp"
#include "install_config/game_folder.hpp"
#include "install_config/install_config.hpp"
#include "install_config/starter_choice.hpp"
#include "framework/task_runtime.hpp"
#include "platform/atomic_file.hpp"
#include "platform/data_folders.hpp"
#include "platform/fixed_drives.hpp"
#include "platform/json_read.hpp"
#include "platform/utf8_path.hpp"
#include "servers/server_list_file.hpp"

namespace qlm::install {
namespace {

namespace fs = std::filesystem;

// Kept apart on purpose: this one is true only while a flow is under way, while g_handled stays
// set once a flow has been marked done.
std::atomic<bool> g_thread_running{false};
std::atomic<bool> g_handled{false};

std::string ascii_lower(std::string text) {
  for (auto& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Unreadable bytes become a null value, which fails the object test, so damaged JSON, a missing
// key and a value that is not text all give none.
std::optional<std::string> install_json_exe(std::string_view bytes) {
  const auto parsed = platform::read_json(bytes).value_or(nlohmann::json());
  if (!parsed.is_object()) return std::nullopt;
  auto found = parsed.find("game_exe_path");
  if (found == parsed.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// The fixed drives are listed once and handed to both probes. servers.json is read only when
// install.json leads to no folder.
std::optional<fs::path> probe_earlier_launcher(const fs::path& roaming) {
  const fs::path state = roaming / platform::utf8_path(kEarlierLauncherFolder);
  const auto roots = platform::fixed_drive_roots();
  if (auto folder = install_config::probe_game_folder(state, roots, "install.json", install_json_exe))
    return folder;
  return install_config::probe_game_folder(state, roots, "servers.json",
                                           servers::lax_official_game_exe_path_of);
}

// The flag is set before the write, so a missing data folder or a failed write still stops further
// offers in this process. The next start would then find no marker and offer again.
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

// Gives the log a coarse place instead of the path. "C:\Games" has one name and is "root",
// "C:\Program Files\Gravewind" is "program-files", and "D:\Games\Gravewind" is "other".
std::string game_folder_category(const fs::path& folder) {
  std::vector<std::string> names;
  // The drive is left out, and so are the empty part that a trailing separator leaves and single
  // dots; otherwise "C:\Games\" would count as two names.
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

// The order matters: a handled flow or a known game folder wins even over `forced`, which only
// overrides the marker file.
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
    // A folder that needs a fix counts as known too: the player already has a game folder, so a
    // second one is not offered.
    if (pick.kind == install_config::FolderPick::Kind::known ||
        pick.kind == install_config::FolderPick::Kind::needs_fix)
      return false;
  }
  if (forced) return true;
  // Without a data folder there is no marker to look for, so the run is due until g_handled stops
  // it.
  if (!data) return true;
  std::error_code ec;
  // The overload with an error code does not throw; a failed lookup reads as no marker and leaves
  // the run due.
  return !fs::exists(*data / platform::utf8_path(kFirstRunFile), ec);
}

namespace {

// What every offer of one first run shares; the last step to let it go ends the flow.
struct Offer {
  std::shared_ptr<fw::AppLink> link;
  FirstRunContext context;
  bool forced = false;
  bool trusted = false;
  fs::path folder;
  std::string folder_text;
  std::function<void()> ended;
  // Runs on whichever path drops the last reference: an early return, a finished prompt, or a
  // pending retry destroyed unrun. No step has to call `ended` itself.
  ~Offer() {
    if (ended) ended();
  }
};

// One offer; a busy prompt slot asks again later, up to kFirstRunAttempts in all. It reaches the
// application only through its link, so a launcher that closed ends it.
void offer(const std::shared_ptr<Offer>& o, int attempt) {
  // Due is asked again on each try, since a game folder may have become known while waiting.
  // Attempts 0 to 59 are 60 tries with 2 seconds between them, so about two minutes; after that
  // nothing is marked and a later start can offer again.
  if (attempt >= kFirstRunAttempts || !first_run_due(o->context, o->forced)) return;
  // There are two layers: the outer one is empty when the application is gone, the inner one holds
  // the answer or an error. The hint for an untrusted folder gives false once shown, so that
  // folder is not stored.
  const auto answer = o->link->read([&o](fw::App& app) -> std::optional<app::PromptResult> {
    if (o->trusted)
      return app::show_prompt_if_free(app,
                                      app::game_folder_dialog_text(app::current_ui_locale(), o->folder_text));
    auto shown = app::ask_first_run_folder(
        app, app::folder_hint_dialog_text(app::current_ui_locale(), o->folder_text));
    if (!shown) return std::unexpected(shown.error());
    return false;
  });
  if (!answer) return;  // the launcher closed
  if (!*answer) {
    // Only a busy slot is worth another try. Any other error ends the flow without the marker, so
    // it stays due.
    if (answer->error().code() != app::kPromptBusy) return;
    o->context.later(kFirstRunRetry, [o, attempt] { offer(o, attempt + 1); });
    return;
  }
  // The folder is checked anew because it may have been moved, replaced or linked while the prompt
  // was open.
  if (o->trusted && **answer && first_run_folder_acceptable(o->folder)) {
    if (auto data = o->context.data_dir()) (void)install_config::save_starter_folder_choice(*data, o->folder);
  }
  // Reached after a refusal as well, and when the choice could not be saved: having been asked is
  // what counts.
  mark_first_run_done(o->context);
}

void start_first_run(std::shared_ptr<Offer> o) {
  if (!first_run_due(o->context, o->forced)) return;
  const auto roaming = o->context.roaming_dir();
  if (!roaming) return;  // stays due
  const auto found = probe_earlier_launcher(*roaming);
  const auto checked =
      found ? install_config::check_game_folder_candidate(*found) : install_config::FolderCheck{};
  // Nothing usable was recorded, so the flow is closed for good and later starts do not probe
  // again.
  if (checked.kind == install_config::FolderCheckKind::not_game_folder) {
    mark_first_run_done(o->context);
    return;
  }
  o->trusted = checked.kind == install_config::FolderCheckKind::trusted;
  o->folder = checked.folder;
  o->folder_text = app::path_text(checked.folder);
  app::append_launcher_log(std::string("first run: a Gravewind folder was found") +
                           (o->trusted ? "" : " but is not trusted") + " (category " +
                           game_folder_category(checked.folder) + ")");
  offer(o, 0);
}

}  // namespace

FirstRunContext default_first_run_context(std::shared_ptr<fw::AppLink> link) {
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
  // A retry is a delayed task of the application: one not yet due when it goes never runs.
  c.later = [link = std::move(link)](std::chrono::milliseconds delay, std::function<void()> next) {
    fw::TaskRuntime::shared().spawn_after(delay, link, std::move(next));
  };
  return c;
}

void run_first_run(std::shared_ptr<fw::AppLink> link, const FirstRunContext& context, bool forced,
                   std::function<void()> ended) {
  auto o = std::make_shared<Offer>();
  o->link = std::move(link);
  o->context = context;
  o->forced = forced;
  o->ended = std::move(ended);
  // Gives away the only reference here, so when no retry is queued the Offer dies inside this call
  // and `ended` has run before it returns.
  start_first_run(std::move(o));
}

void spawn_first_run_thread(fw::App& app, bool forced) {
  // The exchange tests and sets in one step, so of two callers at once only one goes on.
  if (g_thread_running.exchange(true)) return;
  // The flag falls once the flow has ended, or its first step was dropped with the application.
  struct Running {
    ~Running() { g_thread_running = false; }
  };
  // Held by the queued task and by the otherwise empty `ended` callback. The flag is cleared when
  // the last copy goes, which also covers a task that was dropped before it ran.
  auto running = std::make_shared<Running>();
  auto link = app.link();
  app.runtime().spawn_after(std::chrono::milliseconds(0), link, [link, forced, running] {
    run_first_run(link, default_first_run_context(link), forced, [running] {});
  });
}

std::optional<std::string> take_first_run_game(const app::FirstRunState& state) {
  if (!state.requested()) return std::nullopt;
  return std::string(app::kFirstRunGame);
}

void reset_first_run_for_tests() { g_handled = false; }

}  // namespace qlm::install
