#pragma once
// A hosted app whose account state is a real client over the account flows fake, with the
// payment state beside it, for calling the account commands as the interface does.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "../qlmid/flows_harness.hpp"
#include "commands/account_commands.hpp"
#include "framework/hosted_app.hpp"
#include "pay/pay_state.hpp"

namespace qlm::commands::testing {

struct AccountCommandsApp {
  std::unique_ptr<fakes::AccountFlowsFake> fake = std::make_unique<fakes::AccountFlowsFake>();
  std::string base = fake->base_url();
  std::shared_ptr<qlmid::testing::FaultyCredentialStore> credentials =
      std::make_shared<qlmid::testing::FaultyCredentialStore>();
  std::shared_ptr<qlmid::testing::ScriptedSolver> solver = std::make_shared<qlmid::testing::ScriptedSolver>();
  std::shared_ptr<qlmid::AccountClient> client = qlmid::testing::make_flows_client(base, credentials, solver);
  std::shared_ptr<qlmid::QlmId> state = std::make_shared<qlmid::QlmId>(client);
  std::unique_ptr<test::HostedApp> hosted;

  std::filesystem::path opened_file =
      std::filesystem::temp_directory_path() /
      ("qlm-acct-opened-" + std::to_string(::getpid()) + "-" +
       std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));

  // `more` manages the states of later subsystems a case needs beside the account and payment.
  explicit AccountCommandsApp(std::function<void(fw::App&)> more = {}) {
    fw::headless::HeadlessOptions options;
    options.opened = opened_file;
    solver->enabled = false;  // no captcha unless a test asks for one
    hosted = std::make_unique<test::HostedApp>(
        account_commands(), options, [this, more](fw::App& app) -> std::expected<void, std::string> {
          app.states().manage(state);
          app.states().manage(std::make_shared<pay::PayState>(nullptr, nullptr, std::nullopt));
          if (more) more(app);
          return {};
        });
  }
  ~AccountCommandsApp() {
    hosted.reset();
    std::filesystem::remove(opened_file);
  }
  // What the shell opener was handed so far.
  std::string opened() {
    std::ifstream in(opened_file);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::pair<int, fw::Json> call(const std::string& command, const fw::Json& args = fw::Json::object()) {
    return hosted->call(command, args.dump());
  }
  std::pair<int, std::string> call_raw(const std::string& command,
                                       const fw::Json& args = fw::Json::object()) {
    return hosted->call_raw(command, args.dump());
  }
};

}  // namespace qlm::commands::testing
