// No password, code or token of the sign-in, second-factor, reset and sign-out flows reaches
// launcher.log: neither from what the launcher logs on its own nor when the flows' wire traffic
// itself is logged.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>

#include "account_app.hpp"
#include "app/log_writer.hpp"
#include "support/temp_folder.hpp"

namespace qlm::commands {
namespace {

using fw::Json;
using testing::AccountCommandsApp;

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Every token-shaped text and bearer credential in the requests the service received.
std::set<std::string> wire_secrets(const std::vector<fakes::RecordedRequest>& requests) {
  std::set<std::string> found;
  const std::regex token("qlm[a-z]_[A-Za-z0-9_-]{43}");
  const std::regex bearer("Bearer (\\S+)");
  for (const auto& r : requests) {
    std::string text = r.body;
    for (const auto& [name, value] : r.headers) text += "\n" + name + ": " + value;
    for (std::sregex_iterator it(text.begin(), text.end(), token), end; it != end; ++it)
      found.insert(it->str());
    for (std::sregex_iterator it(text.begin(), text.end(), bearer), end; it != end; ++it)
      found.insert((*it)[1]);
  }
  return found;
}

TEST(LogSecrets, AccountFlowsLeaveNoSecretInTheLauncherLog) {
  test::TempFolder dir;
  test::EnvGuard env;
  env.set("LOCALAPPDATA", (dir.path() / "local").string());
  AccountCommandsApp app;
  app.hosted->app().set_log_sink([](std::string_view line) { app::append_launcher_log(line); });

  const std::string password = "Hunter-Pass-7781";
  const std::string new_password = "Fresh-Pass-9934";
  app.fake->add_player("ada@example.test", password, "acc-ada", true, {"totp"});
  app.fake->add_player("bea@example.test", password, "acc-bea");

  // Sign-in with a second factor, sign-out.
  ASSERT_EQ(app.call("qlmid_login", {{"email", "ada@example.test"}, {"password", password}}).first, 200);
  ASSERT_EQ(
      app.call("qlmid_verify_mfa", {{"method", "totp"}, {"code", fakes::AccountFlowsFake::good_mfa_code}})
          .first,
      200);
  ASSERT_EQ(app.call("qlmid_logout").first, 200);
  // Password reset, sign-in with the new password, sign-out everywhere.
  ASSERT_EQ(app.call("qlmid_forgot_password", {{"email", "bea@example.test"}}).first, 200);
  ASSERT_EQ(app.call("qlmid_reset_password",
                     {{"code", fakes::AccountFlowsFake::good_email_code}, {"newPassword", new_password}})
                .first,
            200);
  ASSERT_EQ(app.call("qlmid_login", {{"email", "bea@example.test"}, {"password", new_password}}).first, 200);
  ASSERT_EQ(app.call("qlmid_refresh").first, 200);
  ASSERT_EQ(app.call("qlmid_logout_all").first, 200);

  const auto requests = app.fake->requests();
  std::set<std::string> secrets = wire_secrets(requests);
  ASSERT_GE(secrets.size(), 4u);  // refresh, device and challenge tokens, bearer credentials
  secrets.insert({password, new_password, fakes::AccountFlowsFake::good_mfa_code,
                  fakes::AccountFlowsFake::good_email_code});

  const auto log = dir.path() / "local" / "QUILLMOR" / "Logs" / "launcher.log";
  for (const auto& s : secrets) EXPECT_EQ(read_file(log).find(s), std::string::npos) << s;

  // The wire traffic itself, logged line by line as a request trace would log it.
  for (const auto& r : requests) {
    std::string line = r.method + " " + r.target;
    for (const auto& [name, value] : r.headers) line += " " + name + ": " + value;
    app::append_launcher_log(line + " " + r.body);
  }
  const std::string text = read_file(log);
  ASSERT_NE(text.find("POST /v1/auth/mfa/verify"), std::string::npos);
  for (const auto& s : secrets) EXPECT_EQ(text.find(s), std::string::npos) << s;
}

}  // namespace
}  // namespace qlm::commands
