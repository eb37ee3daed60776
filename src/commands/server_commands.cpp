// The server list commands: each hands its whole work to one blocking task, answers the list
// view after a change, and releases any server change guard before it answers.
#include "commands/server_commands.hpp"

#include <algorithm>
#include <initializer_list>
#include <iterator>

#include "app/app_data_dir.hpp"
#include "app/native_prompts.hpp"
#include "app/record_shape.hpp"
#include "app/ui_locale.hpp"
#include "framework/app.hpp"
#include "framework/arg_reader.hpp"
#include "play/server_game_sessions.hpp"
#include "servers/change_gate.hpp"
#include "servers/game_server_probes.hpp"
#include "servers/server_address.hpp"
#include "servers/server_list_file.hpp"
#include "servers/server_resolution.hpp"

namespace qlm::commands {
namespace {

using fw::Call;
using fw::CommandResult;
using fw::Json;

constexpr std::string_view kListTask = "CORE_SERVERS_LIST_TASK";

[[nodiscard]] CommandResult fail(const app::CodedError& e) { return std::unexpected(Json(e.text())); }
[[nodiscard]] CommandResult fail(std::string_view code) {
  return std::unexpected(Json(app::format_coded_error(code)));
}

Json views_reply(const std::vector<servers::ServerView>& rows) { return record_reply(rows); }
fw::Json views_shape() { return app::shape_of<std::vector<servers::ServerView>>(); }

// Every command that saves the server list can be refused by the list's task, the install's
// configuration read beside it and the list's store; one that changes the selected server also
// while a game runs or starts.
constexpr std::string_view kSavingFails[] = {"CORE_INSTALL_CONFIG_FAILED", kListTask,
                                             "CORE_SERVERS_STORE_COMMIT",  "CORE_SERVERS_STORE_DAMAGED",
                                             "CORE_SERVERS_STORE_ENCODE",  "CORE_SERVERS_STORE_READ",
                                             "CORE_SERVERS_STORE_SAVE"};
constexpr std::string_view kSelectedChangeFails[] = {"CORE_INSTALL_CLOSE_BEFORE_SERVERS",
                                                     "CORE_SERVERS_PREPARING_LAUNCH"};

enum class Changes { list, selected };

// The failures of a command that saves the list: the shared ones and its own, in the code's order.
std::vector<std::string_view> saving_fails(Changes changes, std::initializer_list<std::string_view> own) {
  std::vector<std::string_view> codes(std::begin(kSavingFails), std::end(kSavingFails));
  if (changes == Changes::selected)
    codes.insert(codes.end(), std::begin(kSelectedChangeFails), std::end(kSelectedChangeFails));
  codes.insert(codes.end(), own);
  std::ranges::sort(codes);
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  return codes;
}

fw::CommandDecl server_command(std::string_view name, std::vector<fw::Param> params, fw::Body body) {
  return {name, fw::CommandKind::async, std::move(params), std::move(body),
          Json(app::format_coded_error(kListTask))};
}

// Runs `work` with the application-data folder on the blocking pool.
template <typename F>
[[nodiscard]] CommandResult with_folder(Call& call, F work) {
  return call.blocking([work = std::move(work)]() -> CommandResult {
    auto folder = app::app_data_dir();
    if (!folder) return fail(folder.error());
    return work(*folder);
  });
}

}  // namespace

std::vector<fw::CommandDecl> server_commands(ServerCommandParts parts) {
  auto p = std::make_shared<const ServerCommandParts>(std::move(parts));
  std::vector<fw::CommandDecl> t;

  t.push_back(server_command("list_servers", {},
                             [p](Call& call) -> CommandResult {
                               return call.blocking([p]() -> CommandResult {
                                 auto folder = app::app_data_dir();
                                 return views_reply(folder ? servers::list_server_views(*folder, *p->consent)
                                                           : servers::list_server_views());
                               });
                             })
                  .replies(views_shape())
                  .fails({"CORE_SERVERS_LIST_TASK"}));

  t.push_back(
      server_command(
          "add_server", {fw::record("server")},
          [p](Call& call) -> CommandResult {
            auto server = app::decode_json_value<servers::NewServer>(call.record("server"));
            if (!server)
              return std::unexpected(
                  Json(fw::invalid_args_text(call.command(), "server", server.error().message)));
            return with_folder(
                call, [p, server = std::move(*server)](const std::filesystem::path& folder) -> CommandResult {
                  if (server.kind == servers::ServerKind::local) {
                    auto normal = servers::normalize_server_address(server.backend_url.value_or(""));
                    if (normal && servers::is_official_address(*normal))
                      return fail("CORE_SERVERS_OFFICIAL_ADDRESS");
                  }
                  if (auto added = servers::add_server_body(folder, server); !added)
                    return fail(added.error());
                  return views_reply(servers::list_server_views(folder, *p->consent));
                });
          })
          .replies(views_shape())
          .fails(saving_fails(Changes::list,
                              {"CORE_SERVERS_ADDRESS_CHARS",       "CORE_SERVERS_ADDRESS_DUPLICATE",
                               "CORE_SERVERS_ADDRESS_HTTPS",       "CORE_SERVERS_ADDRESS_INVALID",
                               "CORE_SERVERS_ADDRESS_NO_HOST",     "CORE_SERVERS_ADDRESS_SHAPE",
                               "CORE_SERVERS_CHOOSE_KIND",         "CORE_SERVERS_ENTER_ADDRESS",
                               "CORE_SERVERS_ENTER_NAME",          "CORE_SERVERS_HOST_INVALID",
                               "CORE_SERVERS_IP_INVALID",          "CORE_SERVERS_LIST_FULL",
                               "CORE_SERVERS_LOCAL_NEEDS_ADDRESS", "CORE_SERVERS_NAME_CHARS",
                               "CORE_SERVERS_NAME_DUPLICATE",      "CORE_SERVERS_NAME_TOO_LONG",
                               "CORE_SERVERS_NOTHING_TO_ADD",      "CORE_SERVERS_OFFICIAL_ADDRESS",
                               "CORE_SERVERS_ONLY_HTTPS",          "CORE_SERVERS_ONLY_HTTPS_LOOPBACK",
                               "CORE_SERVERS_PORT_RANGE",          "CORE_SERVERS_REALM_DUPLICATE",
                               "CORE_SERVERS_REALM_NAME_RULE",     "CORE_SERVERS_REALM_NO_ADDRESS"})));

  t.push_back(server_command("remove_server", {fw::text("serverId")},
                             [p](Call& call) -> CommandResult {
                               return with_folder(
                                   call,
                                   [p, id = call.text("serverId")](
                                       const std::filesystem::path& folder) -> CommandResult {
                                     if (id == servers::kOfficialId)
                                       return fail("CORE_SERVERS_OFFICIAL_BUILT_IN");
                                     auto guard = servers::guard_server_change_if_selected(folder, id);
                                     if (!guard) return fail(guard.error());
                                     auto removed = servers::remove_server_body(folder, id);
                                     if (!removed) return fail(removed.error());
                                     p->realm_cache->forget(id);
                                     if (auto store = p->credentials())
                                       servers::forget_server_session(*removed, *p->consent, *store);
                                     else
                                       p->consent->forget(id);
                                     // Its saved sign-in is gone, so is any game session cached for it.
                                     play::note_session_server(removed->id);
                                     return views_reply(servers::list_server_views(folder, *p->consent));
                                   });
                             })
                  .replies(views_shape())
                  .fails(saving_fails(Changes::selected,
                                      {"CORE_SERVERS_NOT_IN_LIST", "CORE_SERVERS_OFFICIAL_BUILT_IN"})));

  t.push_back(server_command("select_server", {fw::text("serverId")},
                             [p](Call& call) -> CommandResult {
                               return with_folder(
                                   call,
                                   [p, id = call.text("serverId")](
                                       const std::filesystem::path& folder) -> CommandResult {
                                     auto guard = servers::acquire_server_change_guard();
                                     if (!guard) return fail(guard.error());
                                     if (auto selected = servers::select_server_body(folder, id); !selected)
                                       return fail(selected.error());
                                     return views_reply(servers::list_server_views(folder, *p->consent));
                                   });
                             })
                  .replies(views_shape())
                  .fails(saving_fails(Changes::selected, {"CORE_SERVERS_NOT_IN_LIST"})));

  t.push_back(
      server_command(
          "use_official_install", {fw::text("serverId")},
          [p](Call& call) -> CommandResult {
            return with_folder(
                call, [p, id = call.text("serverId")](const std::filesystem::path& folder) -> CommandResult {
                  auto guard = servers::guard_server_change_if_selected(folder, id);
                  if (!guard) return fail(guard.error());
                  if (auto used = servers::use_official_install_body(folder, id); !used)
                    return fail(used.error());
                  return views_reply(servers::list_server_views(folder, *p->consent));
                });
          })
          .replies(views_shape())
          .fails(saving_fails(Changes::selected,
                              {"CORE_SERVERS_NOT_IN_LIST", "CORE_SERVERS_REALM_ONLY_OFFICIAL_INSTALL"})));

  t.push_back(
      server_command("acknowledge_local_server", {fw::text("serverId"), fw::flag("remember")},
                     [p](Call& call) -> CommandResult {
                       return with_folder(
                           call,
                           [p, id = call.text("serverId"), remember = call.flag("remember")](
                               const std::filesystem::path& folder) -> CommandResult {
                             const auto list = servers::load_servers_file_in(folder);
                             const auto* entry = servers::find_entry(list, id);
                             if (!entry) return fail("CORE_SERVERS_NOT_IN_LIST");
                             if (entry->kind != servers::ServerKind::local)
                               return fail("CORE_SERVERS_LOCAL_WARNING_ONLY");
                             if (auto done = p->consent->acknowledge(id, remember); !done)
                               return fail(done.error());
                             return views_reply(servers::list_server_views(folder, *p->consent));
                           });
                     })
          .replies(views_shape())
          .fails({"CORE_INSTALL_CONFIG_FAILED", "CORE_SERVERS_CONSENT_ENCODE", "CORE_SERVERS_CONSENT_SAVE",
                  "CORE_SERVERS_LIST_TASK", "CORE_SERVERS_LOCAL_WARNING_ONLY", "CORE_SERVERS_NOT_IN_LIST"}));

  t.push_back(
      server_command(
          "realm_lookup", {fw::text("serverId")},
          [p](Call& call) -> CommandResult {
            return with_folder(
                call, [p, id = call.text("serverId")](const std::filesystem::path& folder) -> CommandResult {
                  auto lookup = servers::realm_lookup(folder, id, *p->realm_cache, p->realm_directory);
                  if (!lookup) return fail(lookup.error());
                  return record_reply(*lookup);
                });
          })
          .replies(app::shape_of<servers::RealmLookup>())
          .fails({"CORE_AUTH_INVALID_RESPONSE", "CORE_INSTALL_CONFIG_FAILED",
                  "CORE_SERVERS_HOST_KEY_REJECTED", "CORE_SERVERS_HOST_TO_CONFIRM", "CORE_SERVERS_LIST_TASK",
                  "CORE_SERVERS_NOT_IN_LIST", "CORE_SERVERS_NO_REALM_NAME"}));

  t.push_back(
      server_command(
          "set_realm_host_key", {fw::text("serverId")},
          [p](Call& call) -> CommandResult {
            fw::App& a = call.app();
            return with_folder(
                call,
                [p, &a, id = call.text("serverId")](const std::filesystem::path& folder) -> CommandResult {
                  auto prompt = [&a](const app::DialogTexts& texts) {
                    return app::show_prompt_if_free(a, texts);
                  };
                  auto done = servers::confirm_realm_host_key(folder, id, *p->realm_cache, prompt,
                                                              app::current_ui_locale(), *p->consent);
                  if (!done) return fail(done.error());
                  return *done ? views_reply(**done) : Json(nullptr);
                });
          })
          .replies(fw::reply::nullable(views_shape()))
          .fails(saving_fails(Changes::list, {"CORE_REALM_PROMPT_BUSY", "CORE_SERVERS_HOST_TO_CONFIRM",
                                              "CORE_SERVERS_NOT_IN_LIST"})));
  return t;
}

}  // namespace qlm::commands
