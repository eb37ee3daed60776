/*
 * Builds everything the module command tests need in one object and lets them call commands by
 * name. The member initialisers create the fakes, the client and the states on top of them; the
 * constructor then collects the command tables and hands the same shared states to the host. A
 * test can therefore change a state or a fake directly and see the effect through a command, or
 * the other way round. Prompts are answered from one file and opened addresses are recorded in
 * another, both in a temporary folder.
 */
#pragma once
// A hosted app with the account state over the account flows fake, the module session, the
// modules state over the module fake, and the command table of the game modules, for calling the
// commands as the interface does.
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "../qlmid/flows_harness.hpp"
#include "app/prompt_slot.hpp"
#include "commands/account_commands.hpp"
#include "commands/game_module_commands.hpp"
#include "commands/game_name_commands.hpp"
#include "commands/library_commands.hpp"
#include "commands/social_commands.hpp"
#include "fakes/module_service.hpp"
#include "framework/hosted_app.hpp"
#include "game_modules/module_session.hpp"
#include "game_modules/gamename_state.hpp"
#include "game_modules/library_state.hpp"
#include "game_modules/modules_state.hpp"
#include "game_modules/social_state.hpp"
#include "pay/pay_state.hpp"
#include "support/temp_folder.hpp"

namespace qlm::commands::testing {

// Members are initialised in the order they are declared, and many use earlier ones: the client
// needs the fake's address, the account needs the client, and the session needs the account.
// Moving a member above one it uses would read it before it exists.
struct ModulesApp {
  test::TempFolder dir;
  std::unique_ptr<fakes::AccountFlowsFake> account_fake = std::make_unique<fakes::AccountFlowsFake>();
  std::unique_ptr<fakes::ModuleServiceFake> module_fake = std::make_unique<fakes::ModuleServiceFake>();
  std::shared_ptr<qlmid::testing::FaultyCredentialStore> credentials =
      std::make_shared<qlmid::testing::FaultyCredentialStore>();
  std::shared_ptr<qlmid::testing::ScriptedSolver> solver = std::make_shared<qlmid::testing::ScriptedSolver>();
  std::shared_ptr<qlmid::AccountClient> client =
      qlmid::testing::make_flows_client(account_fake->base_url(), credentials, solver);
  std::shared_ptr<qlmid::QlmId> account = std::make_shared<qlmid::QlmId>(client);
  std::shared_ptr<game_modules::ModuleSession> session = game_modules::new_module_session(account);
  std::shared_ptr<game_modules::SocialState> social = game_modules::new_social_state(session);
  std::shared_ptr<game_modules::GameNameState> names = std::make_shared<game_modules::GameNameState>(session);
  std::shared_ptr<game_modules::LibraryState> library =
      std::make_shared<game_modules::LibraryState>(dir.path());
  // The built-in document is filled with the fake's origin, so module requests go to the fake.
  std::shared_ptr<game_modules::ModulesState> modules =
      std::make_shared<game_modules::ModulesState>(game_modules::load_pinned_module_bases(
          game_modules::builtin_module_bases_document(module_fake->module_origin())));
  std::filesystem::path prompts = dir.path() / "prompts.json";
  std::filesystem::path opened_file = dir.path() / "opened.txt";
  std::unique_ptr<test::HostedApp> hosted;

  // Ends the second after a closed prompt in which the slot refuses the next one, as if it passed.
  static void prompt_pause_over() { app::native_prompt_slot().reset_for_tests(); }

  // The answers are the text of a JSON array, one entry per prompt; the default "[]" answers none.
  // Extra commands are added after the standard tables.
  explicit ModulesApp(const std::string& prompt_answers = "[]", std::vector<fw::CommandDecl> extra = {}) {
    // The process's one prompt slot: the test before may have left it cooling.
    prompt_pause_over();
    ::setenv("QLM_CA_BUNDLE", fakes::test_certificates().ca_bundle.string().c_str(), 1);
    solver->enabled = false;
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // host is created.
    std::ofstream(prompts) << prompt_answers;
    fw::headless::HeadlessOptions options;
    options.opened = opened_file;
    options.prompts = prompts;
    auto table = game_module_commands();
    for (auto& d : module_session_commands()) table.push_back(std::move(d));
    for (auto& d : account_commands()) table.push_back(std::move(d));
    for (auto& d : social_commands()) table.push_back(std::move(d));
    for (auto& d : game_name_commands()) table.push_back(std::move(d));
    for (auto& d : library_commands()) table.push_back(std::move(d));
    for (auto& d : extra) table.push_back(std::move(d));
    // Capturing this is sound because the members used in the callback were all initialised before
    // the constructor's body began.
    hosted = std::make_unique<test::HostedApp>(
        std::move(table), options, [this](fw::App& app) -> std::expected<void, std::string> {
          app.states().manage(session);
          app.states().manage(account);
          app.states().manage(std::make_shared<pay::PayState>(nullptr, nullptr, std::nullopt));
          app.states().manage(modules);
          app.states().manage(social);
          app.states().manage(names);
          app.states().manage(library);
          return {};
        });
  }
  // Stops the host while the states and fakes its commands use are still alive.
  ~ModulesApp() { hosted.reset(); }

  // Skips the login command: the fake issues a session and the client adopts it. A failure throws,
  // so a test can't go on signed out by mistake.
  void sign_in(const std::string& account_id) {
    if (!client->adopt_new_session(qlmid::testing::session_from(account_fake->issue_session(account_id))))
      throw std::runtime_error("sign-in failed");
    // Gives the fake the client's own device id, so that both sides use the same one.
    account_fake->set_ticket_device_id(client->device_id().device_id);
  }
  // Reads the whole record, one address per line. If nothing was opened there may be no file, and
  // the result is an empty string.
  std::string opened() {
    std::ifstream in(opened_file);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Arguments go as JSON text, an empty object when none are given. The pair holds the HTTP status
  // and the parsed body.
  std::pair<int, fw::Json> call(const std::string& command, const fw::Json& args = fw::Json::object()) {
    return hosted->call(command, args.dump());
  }
};

}  // namespace qlm::commands::testing
