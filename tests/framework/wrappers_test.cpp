/*
 * Declares small commands whose bodies report what they were handed, then sends them good and bad
 * calls and compares the exact answers. Most cases use the fixture's hosted application, whose
 * call returns a status and a JSON answer. Cases that need another window label, or that destroy
 * the application midway, build an Invocation instead and pass a Reply that fulfils a promise the
 * test waits on. Argument reading, the access check, secret wiping and aborted work are thus
 * checked through the declarations alone. The lifetime cases depend on a strict order: the call is
 * made, the host is reset, and only then is the held work released.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "framework/arg_reader.hpp"
#include "framework/hosted_app.hpp"

namespace qlm {
namespace {

using fw::CommandKind;
using fw::CommandResult;
using fw::Json;

// The fixture never puts this type under management, so first_run_take, which requires it as a
// state, has to fail before its body runs.
struct FirstRunProbe {};

// Shortens a declaration to one expression. on_abort is the JSON a caller gets when the command's
// blocking work ends in an exception; left out, it is a JSON null.
fw::CommandDecl decl(std::string_view name, CommandKind kind, std::vector<fw::Param> params, fw::Body body,
                     Json on_abort = nullptr) {
  return {name, kind, std::move(params), std::move(body), std::move(on_abort)};
}

// Atomic because the command body that counts up may run on another thread than the test that
// resets and reads it.
std::atomic<int> g_locale_calls{0};

// The commands every Wrappers case runs against. The expected error texts quote these names,
// parameter names and types, so changing a declaration here means changing the texts below as
// well.
std::vector<fw::CommandDecl> test_table() {
  return {
      decl("set_ui_locale", CommandKind::sync, {fw::text("locale")},
           [](fw::Call& c) -> CommandResult {
             ++g_locale_calls;
             return Json(c.text("locale"));
           }),
      decl("confirm_answer", CommandKind::sync, {fw::text("nonce"), fw::flag("accept")},
           [](fw::Call& c) -> CommandResult {
             return Json{{"nonce", c.text("nonce")}, {"accept", c.flag("accept")}};
           }),
      decl("first_run_take", CommandKind::sync, {fw::state<FirstRunProbe>("state")},
           [](fw::Call&) -> CommandResult { return Json(true); }),
      decl("native_system_languages", CommandKind::sync, {},
           [](fw::Call& c) -> CommandResult { return Json(c.app().on_main_thread()); }),
      decl("native_launcher_notices", CommandKind::async, {},
           [](fw::Call& c) -> CommandResult { return Json(c.app().on_main_thread()); }),
      decl(
          "list_servers", CommandKind::async, {},
          [](fw::Call& c) -> CommandResult {
            // The exception's own text must not reach the caller: the answer is the on_abort value
            // declared below, and the test compares it whole.
            return c.blocking([]() -> CommandResult { throw std::runtime_error("fatal fault"); });
          },
          Json("CORE_SERVERS_LIST_TASK")),
      decl(
          "qlmid_login", CommandKind::async,
          {fw::text("email"), fw::text("password"), fw::opt_flag("withCaptcha")},
          [](fw::Call& c) -> CommandResult {
            // A second exception type with an object as its on_abort value, which shows that the
            // abort answer is passed on as JSON of whatever shape was declared.
            return c.blocking([]() -> CommandResult { throw std::bad_alloc(); });
          },
          Json{{"code", "CLIENT_INTERNAL"}}),
      decl("pay_ledger", CommandKind::async, {fw::opt_text("cursor")},
           [](fw::Call& c) -> CommandResult {
             auto cursor = c.opt_text("cursor");
             return cursor ? Json(*cursor) : Json(nullptr);
           }),
      decl("native_recent_sessions", CommandKind::async, {fw::text("accountId"), fw::opt_u32("limit")},
           [](fw::Call& c) -> CommandResult {
             auto limit = c.opt_u32("limit");
             // The test is for presence and not for a non-zero value: a limit of 0 answers 0,
             // while a missing or null limit answers "none".
             return limit ? Json(*limit) : Json("none");
           }),
      decl(
          "window_set_zoom", CommandKind::async, {fw::number("scale")},
          [](fw::Call& c) -> CommandResult {
            // The scale is read before the work is handed over and is captured by value, so the
            // blocking lambda does not touch the call. A scale of 0.5 answers 1.0.
            return c.blocking([scale = c.number("scale")]() -> CommandResult { return Json(scale * 2); });
          },
          Json("WINDOW_CONTROL_FAILED")),
  };
}

class Wrappers : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so every case starts with its own application.
  // The global g_locale_calls is not renewed with it.
  test::HostedApp host{test_table()};
};

TEST_F(Wrappers, ArgumentFailuresAnswerTheFrameworkTexts) {
  // The body is kept as raw text and not as Json, so the spelling of a number, such as -0 or 1.5,
  // arrives exactly as written.
  struct Case {
    std::string command, body;
    int status;
    Json answer;
  };
  // The limits probe both ends of u32: 4294967296 is 2^32, one above the largest value, and -1 is
  // one below the smallest. Both are integers and so fail as an invalid value, whereas 1.5 fails
  // as an invalid type. An unknown key such as "extra" is ignored.
  const Case cases[] = {
      {"set_ui_locale", "{}", 400,
       "invalid args `locale` for command `set_ui_locale`: command set_ui_locale missing required key "
       "locale"},
      {"set_ui_locale", R"({"locale":7})", 400,
       "invalid args `locale` for command `set_ui_locale`: invalid type: integer `7`, expected a string"},
      {"set_ui_locale", R"({"locale":null})", 400,
       "invalid args `locale` for command `set_ui_locale`: invalid type: null, expected a string"},
      {"set_ui_locale", R"({"locale":"de","extra":1})", 200, "de"},
      // Reading stops at the first failure, in declaration order.
      {"qlmid_login", "{}", 400,
       "invalid args `email` for command `qlmid_login`: command qlmid_login missing required key email"},
      {"qlmid_login", R"({"email":"a@b.c","password":"x","withCaptcha":"yes"})", 400,
       "invalid args `withCaptcha` for command `qlmid_login`: invalid type: string \"yes\", expected a "
       "boolean"},
      {"native_recent_sessions", R"({"accountId":"a","limit":-1})", 400,
       "invalid args `limit` for command `native_recent_sessions`: invalid value: integer `-1`, expected "
       "u32"},
      {"native_recent_sessions", R"({"accountId":"a","limit":4294967296})", 400,
       "invalid args `limit` for command `native_recent_sessions`: invalid value: integer `4294967296`, "
       "expected u32"},
      {"native_recent_sessions", R"({"accountId":"a","limit":1.5})", 400,
       "invalid args `limit` for command `native_recent_sessions`: invalid type: floating point `1.5`, "
       "expected u32"},
      {"native_recent_sessions", R"({"accountId":"a","limit":7})", 200, 7},
      {"native_recent_sessions", R"({"accountId":"a","limit":-0})", 200, 0},
      {"window_set_zoom", R"({"scale":"big"})", 400,
       "invalid args `scale` for command `window_set_zoom`: invalid type: string \"big\", expected f64"},
      {"window_set_zoom", R"({"scale":0.5})", 200, 1.0},
      {"first_run_take", "{}", 400,
       "state not managed for field `state` on command `first_run_take`. You must call `.manage()` before "
       "using this "
       "command"},
  };
  for (const auto& c : cases) {
    auto [status, answer] = host.call(c.command, c.body);
    EXPECT_EQ(status, c.status) << c.command << " " << c.body;
    EXPECT_EQ(answer, c.answer) << c.command << " " << c.body;
  }
}

// What the page sends cannot keep an answer from being written: a name that is not UTF-8 and a
// body over the bound are answered with their reason.
TEST_F(Wrappers, MalformedCallsAreAnsweredWithTheirReason) {
  // The bytes FF and FE never occur in UTF-8. The answer has to carry the replacement character
  // U+FFFD (EF BF BD) in their place, or it could not be written as valid JSON text.
  const auto [name_status, name_text] = host.call_raw(std::string("caf\xff\xfe"), "{}");
  EXPECT_EQ(name_status, 400);
  // With exceptions turned off, text that is not JSON parses to a discarded value, so the next
  // assertion fails and prints the raw answer instead of the test throwing.
  const auto name_answer = Json::parse(name_text, nullptr, false);
  ASSERT_TRUE(name_answer.is_string()) << name_text;
  EXPECT_NE(name_answer.get<std::string>().find("caf\xEF\xBF\xBD"), std::string::npos) << name_text;

  // 4 MiB is 4194304 bytes and this body is 4194305, the smallest one over the bound. The refusal
  // is a 413 about the size, not a 400 about the blank content.
  const auto [size_status, size_text] = host.call_raw("set_ui_locale", std::string(4 * 1024 * 1024 + 1, ' '));
  EXPECT_EQ(size_status, 413);
  EXPECT_EQ(Json::parse(size_text, nullptr, false), "invalid args: the request body is over 4 MiB")
      << size_text;
}

// Only optional parameters treat null as absent. A required text given null is a type error, as
// the null locale in the argument cases shows.
TEST_F(Wrappers, MissingAndNullOptionalsReadAlike) {
  EXPECT_EQ(host.call("pay_ledger", "{}").second, nullptr);
  EXPECT_EQ(host.call("pay_ledger", R"({"cursor":null})").second, nullptr);
  EXPECT_EQ(host.call("pay_ledger", R"({"cursor":"c1"})").second, "c1");
  EXPECT_EQ(host.call("native_recent_sessions", R"({"accountId":"a","limit":null})").second, "none");
  EXPECT_EQ(host.call("native_recent_sessions", R"({"accountId":"a"})").second, "none");
}

TEST_F(Wrappers, AFailedArgumentKeepsTheBodyFromRunning) {
  // The counter is shared by every test in the process, and other cases call set_ui_locale too, so
  // it has to start again from zero here.
  g_locale_calls = 0;
  host.call("set_ui_locale", "{}");
  EXPECT_EQ(g_locale_calls, 0);
  host.call("set_ui_locale", R"({"locale":"fr"})");
  EXPECT_EQ(g_locale_calls, 1);
}

// Both bodies answer on_main_thread(), so true and false here come only from the kind each command
// was declared with.
TEST_F(Wrappers, SyncBodiesRunOnTheMainThreadAndAsyncOnesOnTasks) {
  EXPECT_EQ(host.call("native_system_languages").second, true);
  EXPECT_EQ(host.call("native_launcher_notices").second, false);
}

// list_servers is aborted twice with another abort in between, so a first failure that left the
// command or its worker unusable would show. The zoom call then proves that blocking work can
// still succeed: 1 * 2 = 2.0.
TEST_F(Wrappers, AbortedBlockingWorkAnswersTheAreaCodeAndLaterCallsWork) {
  EXPECT_EQ(host.call("list_servers"), std::make_pair(400, Json("CORE_SERVERS_LIST_TASK")));
  EXPECT_EQ(host.call("qlmid_login", R"({"email":"a@b.c","password":"pw"})"),
            std::make_pair(400, Json{{"code", "CLIENT_INTERNAL"}}));
  EXPECT_EQ(host.call("list_servers"), std::make_pair(400, Json("CORE_SERVERS_LIST_TASK")));
  EXPECT_EQ(host.call("window_set_zoom", R"({"scale":1})").second, 2.0);
}

TEST_F(Wrappers, BytesPayloadIsRefusedForTheFirstArgument) {
  auto c = host.client();
  // Posted by hand because the content type is what matters here: an octet-stream body counts as a
  // bytes payload, which has no keys to read arguments from.
  auto res =
      c.Post("/__qlm/ipc/confirm_answer", {{"X-QLM-Token", host.token()}}, "raw", "application/octet-stream");
  ASSERT_TRUE(res);
  // confirm_answer belongs to the confirmation window: the main window is refused first.
  EXPECT_EQ(res->status, 400);
  EXPECT_EQ(Json::parse(res->body), "Command confirm_answer not allowed by ACL");

  // The main window may call this command, so the refusal now comes from reading its first
  // argument.
  res =
      c.Post("/__qlm/ipc/set_ui_locale", {{"X-QLM-Token", host.token()}}, "raw", "application/octet-stream");
  ASSERT_TRUE(res);
  EXPECT_EQ(Json::parse(res->body),
            "invalid args `locale` for command `set_ui_locale`: command set_ui_locale expected a value for "
            "key locale "
            "but the IPC call used a bytes payload");
}

TEST_F(Wrappers, ConfirmationWindowCallsReadTheirFlag) {
  // Invokes the command as the confirmation window by setting the label directly. The reply refers
  // to the local promise, and waiting on the future before returning keeps that promise alive
  // until the answer has been set.
  auto call_from_confirm = [&](Json args) {
    std::promise<std::pair<bool, Json>> answer;
    fw::Invocation inv;
    inv.command = "confirm_answer";
    inv.window_label = "confirm";
    inv.args = std::move(args);
    inv.reply = std::make_shared<fw::Reply>([&](bool ok, Json v) { answer.set_value({ok, std::move(v)}); });
    host.app().invoke_from_page(std::move(inv), true);
    return answer.get_future().get();
  };
  // The nonce is valid, so reading gets past the first parameter and fails at the flag: the text
  // "yes" is not converted to true.
  EXPECT_EQ(
      call_from_confirm({{"nonce", "n1"}, {"accept", "yes"}}).second,
      "invalid args `accept` for command `confirm_answer`: invalid type: string \"yes\", expected a boolean");
  EXPECT_EQ(call_from_confirm({{"nonce", "n1"}, {"accept", true}}),
            std::make_pair(true, Json{{"nonce", "n1"}, {"accept", true}}));
}

// Passwords and codes are read as secrets, and their texts are overwritten once the body ran.
TEST_F(Wrappers, SecretArgumentsAreWipedAfterTheBody) {
  // The body is null because nothing runs it; the call only needs the declaration to know which
  // parameters are secret.
  const fw::CommandDecl d =
      decl("qlmid_reauthenticate", CommandKind::async,
           {fw::secret(fw::record("proof")), fw::secret(fw::opt_text("mfaCode")), fw::text("note")}, nullptr);
  // The values stand in the order of the declared parameters: proof, mfaCode, note.
  fw::Call call(host.app(), "main", d,
                {Json{{"method", "password"}, {"password", "pw-1"}}, Json("123456"), Json("kept")},
                {{}, {}, {}});
  // Read once before wiping, so that the empty text found afterwards can only come from the wipe.
  EXPECT_EQ(call.opt_secret_text("mfaCode")->reveal(), "123456");
  call.wipe_secrets();
  // Wiping a record blanks each of its texts, even the harmless method, but keeps its keys. The
  // optional code stays present with an empty text, and the note, not declared secret, is
  // untouched.
  EXPECT_EQ(call.record("proof"), (Json{{"method", ""}, {"password", ""}}));
  EXPECT_EQ(call.opt_secret_text("mfaCode")->reveal(), "");
  EXPECT_EQ(call.text("note"), "kept");
}

// An async command still running when its application and handler are gone keeps the table it was
// declared in: its body, the wiping of its secrets and its answer all read that declaration.
TEST(WrapperLifetime, AnAsyncCommandOutlivesItsApplicationAndHandler) {
  // The promises are held by shared pointers because the body and the reply still use them after
  // the host is gone.
  auto started = std::make_shared<std::promise<void>>();
  auto release = std::make_shared<std::promise<void>>();
  auto answered = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  std::vector<fw::CommandDecl> table;
  table.push_back(decl("qlmid_reauthenticate", CommandKind::async, {fw::secret(fw::text("password"))},
                       [started, released](fw::Call&) -> CommandResult {
                         started->set_value();
                         released.wait();
                         return Json(true);
                       }));
  // Held by pointer so that the test can destroy the application while its command is still
  // running.
  auto host = std::make_unique<test::HostedApp>(std::move(table));
  fw::Invocation inv;
  inv.command = "qlmid_reauthenticate";
  inv.window_label = "main";
  inv.args = Json{{"password", "pw-1"}};
  inv.reply = std::make_shared<fw::Reply>([answered](bool, Json) { answered->set_value(); });
  host->app().invoke_from_page(std::move(inv), true);
  // The body must have started before the reset. Otherwise this would become the queued case of
  // the next test, in which the body does not run at all.
  ASSERT_EQ(started->get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
  // The body is still waiting for release at this point, so a destructor that waited for running
  // commands would never return.
  host.reset();
  release->set_value();
  EXPECT_EQ(answered->get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
}

// A task that starts only after its application is gone (every task worker was busy) must not
// read the application's states: it answers that it ended and its body never runs.
TEST(WrapperLifetime, AnAsyncCommandQueuedPastItsApplicationAnswersWithoutRunning) {
  struct Probe {
    int value = 7;
  };
  std::atomic<bool> body_ran{false};
  std::vector<fw::CommandDecl> table;
  table.push_back(decl("first_run_take", CommandKind::async, {fw::state<Probe>("probe")},
                       [&body_ran](fw::Call& call) -> CommandResult {
                         body_ran = true;
                         return Json(call.state<Probe>("probe")->value);
                       }));
  // The state is managed here, so while the application lives the command could run. That it does
  // not run is then due to the application's end and not to a missing state.
  auto host = std::make_unique<test::HostedApp>(std::move(table), fw::headless::HeadlessOptions{},
                                                [](fw::App& app) -> std::expected<void, std::string> {
                                                  app.states().manage(std::make_shared<Probe>());
                                                  return {};
                                                });
  // More blockers than the runtime has task workers: the call queues behind some of them.
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  // hardware_concurrency may return 0, which the minimum of 8 covers. With 4 threads this gives 2
  // * 8 + 2 = 18 blockers, with 16 it gives 34.
  const unsigned blockers = 2 * std::max(8u, std::thread::hardware_concurrency()) + 2;
  for (unsigned i = 0; i < blockers; ++i) fw::TaskRuntime::shared().spawn([released] { released.wait(); });
  std::promise<std::pair<bool, Json>> answer;
  fw::Invocation inv;
  inv.command = "first_run_take";
  inv.window_label = "main";
  inv.args = Json::object();
  inv.reply = std::make_shared<fw::Reply>([&answer](bool ok, Json v) {
    answer.set_value({ok, std::move(v)});
  });
  host->app().invoke_from_page(std::move(inv), true);
  // The reset has to come before the release. Released first, a worker could take up the queued
  // call while the application still exists, and the body would run.
  host.reset();
  release->set_value();
  auto future = answer.get_future();
  ASSERT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  // The reply is still called, with ok false, so a caller is not left waiting for a command that
  // was dropped.
  EXPECT_EQ(future.get(), std::make_pair(false, Json("command ended without an answer")));
  EXPECT_FALSE(body_ran);
}

// An optional state reads as none when the application does not manage it, and as the state when
// it does.
TEST(WrapperStates, AnOptionalStateIsNullWhenNotManaged) {
  struct Probe {};
  // A fresh host is built on each pass, since the state is managed, or left out, in the set-up
  // callback.
  for (const bool managed : {false, true}) {
    SCOPED_TRACE(managed);
    std::vector<fw::CommandDecl> table;
    table.push_back(
        decl("first_run_take", CommandKind::sync, {fw::opt_state<Probe>("probe")},
             [](fw::Call& call) -> CommandResult { return Json(call.state<Probe>("probe") != nullptr); }));
    test::HostedApp host(std::move(table), fw::headless::HeadlessOptions{},
                         [managed](fw::App& app) -> std::expected<void, std::string> {
                           if (managed) app.states().manage(std::make_shared<Probe>());
                           return {};
                         });
    std::promise<std::pair<bool, Json>> answer;
    fw::Invocation inv;
    inv.command = "first_run_take";
    inv.window_label = "main";
    inv.args = Json::object();
    inv.reply = std::make_shared<fw::Reply>([&answer](bool ok, Json v) {
      answer.set_value({ok, std::move(v)});
    });
    host.app().invoke_from_page(std::move(inv), true);
    EXPECT_EQ(answer.get_future().get(), std::make_pair(true, Json(managed)));
  }
}

}  // namespace
}  // namespace qlm
