#include "commands/app_commands.hpp"

#include <array>
#include <atomic>
#include <cmath>

#include "app/game_hooks.hpp"
#include "app/log_writer.hpp"
#include "app/main_thread_call.hpp"
#include "app/native_prompts.hpp"
#include "app/path_text.hpp"
#include "app/record_shape.hpp"
#include "app/session_history.hpp"
#include "app/ui_locale.hpp"
#include "framework/app.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::commands {
namespace {

using fw::CommandKind;
using fw::CommandResult;
using fw::Json;
namespace r = fw::reply;

Json code(std::string_view c) { return Json(app::format_coded_error(c)); }
[[nodiscard]] CommandResult fail(std::string_view c) { return std::unexpected(code(c)); }
[[nodiscard]] CommandResult fail(const app::CodedError& e) { return std::unexpected(Json(e.text())); }

// ---- reports -------------------------------------------------------------------------------

constexpr std::array<std::string_view, 15> kScreens{
    "app",     "home",    "shell",   "store",    "wallet",    "footer",      "library",     "friends",
    "account", "sidebar", "updates", "settings", "downloads", "placeholder", "achievements"};
constexpr std::array<std::string_view, 8> kKinds{"Error",       "TypeError", "RangeError", "ReferenceError",
                                                 "SyntaxError", "URIError",  "EvalError",  "AggregateError"};
constexpr int kMaxReports = 20;
std::atomic<int> g_reports{0};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

[[nodiscard]] CommandResult ui_report_error(fw::Call& call) {
  const auto screen = call.text("screen");
  const auto kind = call.text("kind");
  if (call.window_label() != "main" || !listed(kScreens, screen) || !listed(kKinds, kind)) {
    return fail("CORE_LOGS_INVALID_REPORT");
  }
  if (g_reports.fetch_add(1) < kMaxReports) {
    app::append_launcher_log("ui error UI_SCREEN_RENDER_FAILED screen=" + screen + " kind=" + kind);
  } else {
    g_reports.store(kMaxReports);
  }
  return Json(nullptr);
}

// ---- logs ----------------------------------------------------------------------------------

[[nodiscard]] CommandResult native_get_log_paths(fw::Call&) {
  auto root = app::session_logs_root();
  if (!root) return fail(root.error());
  std::error_code ec;
  std::filesystem::create_directories(*root, ec);
  auto newest = app::newest_session_folder(*root);
  return Json{{"sessionsRoot", app::path_text(*root)},
              {"latestSessionDir", newest ? Json(app::path_text(*newest)) : Json()}};
}

[[nodiscard]] CommandResult native_open_log_folder(fw::Call& call) {
  auto root = app::session_logs_root();
  if (!root) return fail(root.error());
  std::error_code ec;
  std::filesystem::create_directories(*root, ec);
  if (ec) {
    app::log_core_error("CORE_LOGS_CREATE_FOLDER", ec.message());
    return fail("CORE_LOGS_CREATE_FOLDER");
  }
  if (auto opened = call.app().backend().open_url(platform::path_utf8(*root)); !opened) {
    app::log_core_error("CORE_LOGS_OPEN_FOLDER", opened.error());
    return fail("CORE_LOGS_OPEN_FOLDER");
  }
  return Json(nullptr);
}

[[nodiscard]] CommandResult native_recent_sessions(fw::Call& call) {
  const std::string account = call.text("accountId");
  const std::size_t limit = app::recent_sessions_limit(call.opt_u32("limit"));
  return call.blocking([account, limit]() -> CommandResult {
    auto root = app::session_logs_root();
    if (!root) return fail(root.error());
    std::string server = "official";
    if (const auto* selected = app::game_hooks().selected_server_key.get()) {
      auto key = (*selected)();
      if (!key) return fail(key.error());
      server = *key;
    }
    auto out = app::to_json_value(app::recent_sessions(*root, account, server, limit));
    if (!out) return std::unexpected(Json(out.error().message));
    return std::move(*out);
  });
}

// ---- application ---------------------------------------------------------------------------

[[nodiscard]] CommandResult launcher_relaunch(fw::Call&) {
  return fail(app::game_is_running() ? "CORE_APP_RELAUNCH_GAME_RUNNING" : "CORE_APP_RELAUNCH_NOT_ALLOWED");
}

[[nodiscard]] CommandResult launcher_exit(fw::Call& call) {
  fw::App& a = call.app();
  if (!app::game_is_running()) {
    a.request_exit(0);
    return Json(true);
  }
  return call.blocking([&a]() -> CommandResult {
    auto confirmed = app::ask_exit_confirmation(a);
    if (!confirmed) return fail(confirmed.error());
    if (*confirmed) a.request_exit(0);
    return Json(*confirmed);
  });
}

// ---- window controls -------------------------------------------------------------------------

// Runs a request against the calling window on the main thread.
template <class F>
[[nodiscard]] CommandResult on_window(fw::Call& call, F request) {
  fw::App& a = call.app();
  auto answer = app::run_on_main(a, [&a, label = call.window_label(), request]() -> CommandResult {
    auto window = a.window(label);
    if (!window) return fail("WINDOW_CONTROL_FAILED");
    return request(a, *window);
  });
  if (!answer) return fail("WINDOW_CONTROL_FAILED");
  return *answer;
}

[[nodiscard]] CommandResult done(const fw::WindowResult& r) {
  return r ? CommandResult(Json(nullptr)) : fail("WINDOW_CONTROL_FAILED");
}

bool allowed_zoom(double scale) {
  for (double z : {0.85, 0.92, 1.0})
    if (std::fabs(scale - z) < 1e-9) return true;
  return false;  // NaN compares false everywhere
}

[[nodiscard]] CommandResult window_set_zoom(fw::Call& call) {
  const double scale = call.number("scale");
  if (!allowed_zoom(scale)) return fail("WINDOW_ZOOM_REFUSED");
  return on_window(call, [scale](fw::App&, fw::Window& w) { return done(w.set_zoom(scale)); });
}

[[nodiscard]] CommandResult window_toggle_maximize(fw::Call& call) {
  return on_window(call, [](fw::App& a, fw::Window& w) -> CommandResult {
    const fw::WindowDecl* decl = a.context().window_decl(w.label());
    if (!decl || !decl->resizable) return Json(nullptr);
    return done(w.state().maximized ? w.unmaximize() : w.maximize());
  });
}

fw::CommandDecl async(std::string_view name, std::vector<fw::Param> params, fw::Body body,
                      Json on_abort = nullptr) {
  return {name, CommandKind::async, std::move(params), std::move(body), std::move(on_abort)};
}
fw::CommandDecl sync(std::string_view name, std::vector<fw::Param> params, fw::Body body) {
  return {name, CommandKind::sync, std::move(params), std::move(body), nullptr};
}

}  // namespace

std::vector<fw::CommandDecl> app_commands() {
  std::vector<fw::CommandDecl> t;
  t.push_back(sync("set_ui_locale", {fw::text("locale")},
                   [](fw::Call& call) -> CommandResult {
                     (void)app::set_ui_locale(call.text("locale"));
                     return Json(nullptr);
                   })
                  .replies(r::null())
                  .fails({}));
  t.push_back(sync("native_system_languages", {},
                   [](fw::Call&) -> CommandResult { return Json(app::native_system_languages()); })
                  .replies(r::list(r::text()))
                  .fails({}));
  t.push_back(sync("ui_report_error", {fw::text("screen"), fw::text("kind")}, ui_report_error)
                  .replies(r::null())
                  .fails({"CORE_LOGS_INVALID_REPORT"}));
  t.push_back(sync("native_open_log_folder", {}, native_open_log_folder)
                  .replies(r::null())
                  .fails({"CORE_LAUNCH_LOG_FOLDER", "CORE_LOGS_CREATE_FOLDER", "CORE_LOGS_OPEN_FOLDER"}));
  t.push_back(
      sync("native_get_log_paths", {}, native_get_log_paths)
          .replies(r::record({{"sessionsRoot", r::text()}, {"latestSessionDir", r::nullable(r::text())}}))
          .fails({"CORE_LAUNCH_LOG_FOLDER"}));
  t.push_back(sync("launcher_relaunch", {}, launcher_relaunch)
                  .replies(r::null())
                  .fails({"CORE_APP_RELAUNCH_GAME_RUNNING", "CORE_APP_RELAUNCH_NOT_ALLOWED"}));
  t.push_back(
      async("native_launcher_notices", {},
            [](fw::Call&) -> CommandResult {
              return Json{{"announcements", Json::array()}, {"tags", Json::array()}};
            })
          .replies(r::record({{"announcements", r::list(r::unknown())}, {"tags", r::list(r::unknown())}}))
          .fails({}));
  t.push_back(
      async("native_recent_sessions", {fw::text("accountId"), fw::opt_u32("limit")}, native_recent_sessions,
            code("CORE_LAUNCH_SESSION_HISTORY_TASK"))
          .replies(app::shape_of<std::vector<app::RecentSession>>())
          .fails({"CORE_INSTALL_CONFIG_FAILED", "CORE_LAUNCH_LOG_FOLDER", "CORE_LAUNCH_SESSION_HISTORY_TASK",
                  "CORE_SERVERS_INVALID_ADDRESS", "CORE_SERVERS_INVALID_ID", "CORE_SERVERS_NOT_IN_LIST",
                  "CORE_SERVERS_OFFICIAL_ADDRESS"}));
  t.push_back(async("launcher_exit", {}, launcher_exit, code("CORE_APP_EXIT_TASK"))
                  .replies(r::boolean())
                  .fails({"CORE_REALM_PROMPT_BUSY", "CORE_APP_EXIT_TASK"}));
  t.push_back(async("window_set_zoom", {fw::number("scale")}, window_set_zoom).replies(r::null()).fails({}));
  t.push_back(async("window_start_dragging", {},
                    [](fw::Call& call) {
                      return on_window(call,
                                       [](fw::App&, fw::Window& w) { return done(w.start_dragging()); });
                    })
                  .replies(r::null())
                  .fails({}));
  t.push_back(async("window_is_maximized", {},
                    [](fw::Call& call) {
                      return on_window(call, [](fw::App&, fw::Window& w) -> CommandResult {
                        return Json(w.state().maximized);
                      });
                    })
                  .replies(r::boolean())
                  .fails({}));
  t.push_back(async("window_toggle_maximize", {}, window_toggle_maximize).replies(r::null()).fails({}));
  t.push_back(async("window_minimize", {},
                    [](fw::Call& call) {
                      return on_window(call, [](fw::App&, fw::Window& w) { return done(w.minimize()); });
                    })
                  .replies(r::null())
                  .fails({}));
  return t;
}

void reset_ui_reports_for_tests() { g_reports.store(0); }

}  // namespace qlm::commands
