// The command surface as a whole, from each command's one declaration:
//   - every command is declared once, with a name the dispatcher's length rule serves;
//   - the interface's generated files (commands.json, events.json) are exactly the export of the
//     declarations and of the event table;
//   - the permission tables, generated from that file, grant each command exactly its windows;
//   - every command declares the shape of its reply;
//   - every failure a command declares is on the core's list of error codes (errors.json).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "app/error_code_table.hpp"
#include "commands/event_declarations.hpp"
#include "commands/command_table.hpp"
#include "framework/dispatcher.hpp"
#include "ui/permissions.hpp"
#include "support/build_path.hpp"
#include "support/reply_fit.hpp"

namespace qlm {
namespace {

using fw::Json;

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << platform::path_utf8(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

const std::vector<fw::CommandDecl>& served() {
  static const auto table = commands::command_table();
  return table;
}

TEST(CommandTable, HasEveryCommandOnceWithItsKindAndWindow) {
  const std::regex snake("[a-z][a-z0-9]*(_[a-z0-9]+)*");
  std::set<std::string> names;
  std::size_t sync = 0;
  std::map<std::string, std::size_t> windows;
  for (const auto& decl : served()) {
    const std::string name(decl.name);
    EXPECT_TRUE(names.insert(name).second) << name << " is declared twice";
    EXPECT_TRUE(fw::command_name_fits(name)) << name << ": the dispatcher never serves a name of that length";
    EXPECT_TRUE(std::regex_match(name, snake)) << name << " is not lower snake case";
    sync += decl.kind == fw::CommandKind::sync;
    EXPECT_LE(decl.windows.size(), 1u) << name << ": a command belongs to one window";
    ++windows[decl.windows.empty() ? "none" : std::string(decl.windows[0])];
    fw::Dispatcher one({decl});
    EXPECT_EQ(one.find(name), &one.table()[0]) << name;
  }
  EXPECT_EQ(names.size(), 145u);
  EXPECT_EQ(sync, 23u);
  EXPECT_EQ(windows,
            (std::map<std::string, std::size_t>{{"main", 141}, {"card", 2}, {"confirm", 1}, {"none", 1}}));
}

// The shapes of the answers are checked against what the commands answer wherever a hosted test
// calls one (tests/framework/hosted_app.hpp); here, that each command declares one, and which
// answers the interface still reads without a type.
TEST(CommandTable, EveryCommandDeclaresTheShapeOfItsReply) {
  std::set<std::string> untyped;
  for (const auto& decl : served()) {
    const std::string name(decl.name);
    ASSERT_TRUE(decl.reply.is_object()) << name << " declares no reply shape";
    if (decl.reply["type"] == "unknown") untyped.insert(name);
  }
  // The social and in-game-name bodies pass the service's answers through as they come; the
  // policy command refuses every call.
  EXPECT_EQ(untyped, (std::set<std::string>{"native_gamename_availability",
                                            "native_gamename_claim",
                                            "native_gamename_state",
                                            "native_get_policy",
                                            "native_social_accept_friend_request",
                                            "native_social_accept_party_invite",
                                            "native_social_block",
                                            "native_social_blocks",
                                            "native_social_cancel_party_invite",
                                            "native_social_decline_party_invite",
                                            "native_social_delete_friend_request",
                                            "native_social_friends",
                                            "native_social_invites",
                                            "native_social_remove_friend",
                                            "native_social_requests",
                                            "native_social_send_friend_request",
                                            "native_social_send_party_invite",
                                            "native_social_set_presence_hidden",
                                            "native_social_settings",
                                            "native_social_unblock"}));
}

TEST(CommandTable, InterfaceFilesAreTheExportOfTheDeclarations) {
  const std::string hint =
      " differs from the declarations: cmake --build --preset dev --target qlm_interface_files";
  EXPECT_EQ(read_file(test::build_path(QLM_INTERFACE_COMMANDS_JSON)),
            fw::export_file_text(fw::export_command_table(served())))
      << "commands.json" << hint;
  EXPECT_EQ(read_file(test::build_path(QLM_INTERFACE_EVENTS_JSON)),
            fw::export_file_text(commands::export_event_table()))
      << "events.json" << hint;
  EXPECT_EQ(read_file(test::build_path(QLM_INTERFACE_ERRORS_JSON)),
            fw::export_file_text(app::export_error_code_table()))
      << "errors.json" << hint;
}

// The failures a command declares reach the interface as its typed failures: every command declares
// them, each has a row of the code table, and the coded answer of an aborted call is one of them.
TEST(CommandTable, DeclaredFailuresAreListedCodes) {
  EXPECT_EQ(app::unlisted_failures(served()), std::vector<std::string>{});
  for (const auto& decl : served()) {
    EXPECT_TRUE(decl.failures_declared) << decl.name << " declares no failures (none: .fails({}))";
    if (decl.on_abort.is_string() && decl.on_abort.get<std::string>().starts_with("CORE_")) {
      const std::string abort = decl.on_abort.get<std::string>();
      EXPECT_NE(std::find(decl.failures.begin(), decl.failures.end(), abort), decl.failures.end())
          << decl.name << " does not declare its abort answer " << abort;
    }
  }

  // A declared failure the list lacks is named, with its command; one on the list is not.
  std::vector<fw::CommandDecl> faulty(1);
  faulty[0].name = "faulty_command";
  faulty[0].failures = {"CORE_APP_EXIT_TASK", "CORE_NOT_ON_THE_LIST"};
  EXPECT_EQ(app::unlisted_failures(faulty), std::vector<std::string>{"faulty_command: CORE_NOT_ON_THE_LIST"});
}

// The hosted test app holds every coded refusal it receives to its command's declared failures.
TEST(CommandTable, ARefusalFitsTheDeclaredFailures) {
  const std::vector<std::string_view> declared{"CORE_APP_EXIT_TASK", "CORE_REALM_PROMPT_BUSY"};
  struct Case {
    std::optional<std::vector<std::string_view>> declared;
    Json refusal;
    bool fits;
  };
  const Case cases[] = {
      {declared, Json("CORE_APP_EXIT_TASK"), true},
      {declared, Json(R"(CORE_REALM_PROMPT_BUSY {"name":"x"})"), true},
      {declared, Json("CORE_APP_RELAUNCH_NOT_ALLOWED"), false},
      // a code that only begins like a declared one
      {declared, Json("CORE_APP_EXIT_TASK_LATE"), false},
      {declared, Json("CORE_APP_EXIT"), false},
      // not a coded error: a framework text, a service record
      {declared, Json("Command launcher_exit not allowed by ACL"), true},
      {declared, Json{{"code", "AUTH_UNAUTHORIZED"}, {"status", 401}}, true},
      // a command that declares none refuses with none; a test's own that declares nothing with any
      {std::vector<std::string_view>{}, Json("CORE_APP_RELAUNCH_NOT_ALLOWED"), false},
      {std::vector<std::string_view>{}, Json("Command launcher_exit not allowed by ACL"), true},
      {std::nullopt, Json("CORE_APP_RELAUNCH_NOT_ALLOWED"), true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(!test::failure_mismatch(c.declared, c.refusal).has_value(), c.fits) << c.refusal.dump();
}

TEST(CommandTable, ErrorCodesAreListedOnceEachUnderAnArea) {
  const std::regex code("CORE_[A-Z0-9]+(_[A-Z0-9]+)*");
  const std::regex area("[a-z]+([A-Z][a-z]+)*");
  std::set<std::string_view> codes;
  for (const auto list : {app::answered_error_codes(), app::unanswered_error_codes()}) {
    for (const auto& d : list) {
      EXPECT_TRUE(codes.insert(d.code).second) << d.code << " is listed twice";
      EXPECT_TRUE(std::regex_match(std::string(d.code), code)) << d.code;
      EXPECT_TRUE(std::regex_match(std::string(d.area), area)) << d.code << ": " << d.area;
      EXPECT_FALSE(d.meaning.empty()) << d.code;
      EXPECT_TRUE(app::is_listed_error_code(d.code)) << d.code;
    }
  }
  EXPECT_EQ(app::answered_error_codes().size(), 351u);
  EXPECT_EQ(app::unanswered_error_codes().size(), 25u);
  EXPECT_FALSE(app::is_listed_error_code("CORE_NOT_ON_THE_LIST"));
  EXPECT_FALSE(app::is_listed_error_code("CORE_"));
}

TEST(CommandTable, EventsAreDeclaredOnceForAWindowOrAll) {
  const std::regex kebab("[a-z]+(-[a-z]+)*");
  std::set<std::string_view> names;
  for (const auto& e : commands::event_declarations()) {
    EXPECT_TRUE(names.insert(e.name).second) << e.name << " is declared twice";
    EXPECT_TRUE(std::regex_match(std::string(e.name), kebab)) << e.name;
    EXPECT_TRUE(e.window.empty() || e.window == "main") << e.name;
    EXPECT_TRUE(e.payload.is_object() && e.payload.contains("type")) << e.name << " has no payload shape";
  }
}

TEST(CommandTable, EachCommandIsGrantedToExactlyItsDeclaredWindow) {
  const auto acl = ui::build_permission_tables(ui::OpenerAddresses{});
  std::set<std::string> declared;
  for (const auto& decl : served()) {
    const std::string name(decl.name);
    declared.insert(name);
    for (const char* window : {"main", "card", "confirm"}) {
      const bool granted = fw::check_command(acl, name, window, true).has_value();
      const bool wanted = std::find(decl.windows.begin(), decl.windows.end(), window) != decl.windows.end();
      EXPECT_EQ(granted, wanted) << name << " from " << window;
    }
  }
  // The grants name no command beyond the declarations, and no manifest name without a command
  // is served.
  for (const auto& g : ui::command_grants())
    EXPECT_TRUE(declared.contains(std::string(g.command))) << g.command;
  for (const auto& name : ui::ungranted_commands()) EXPECT_FALSE(declared.contains(name)) << name;
}

}  // namespace
}  // namespace qlm
