/*
 * Checks the headless host from two sides: over HTTP, as the page in a window would reach it, and
 * inside the process through its app, window and backend objects. Each test starts its own hosts
 * on a table with a single command, so no token, window state or log passes from one test to
 * another. What the host reports back, such as log lines, prompts, presenter calls and page
 * connections, is gathered in lists under a mutex and compared afterwards. The log lists and their
 * mutexes are declared before the host whose sink refers to them, so they outlive it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>

#include "framework/hosted_app.hpp"
#include "support/eventually.hpp"
#include "support/temp_folder.hpp"

namespace qlm {
namespace {

using fw::Json;

// The argument comes back as the answer, so a 200 with the same text proves the body was parsed,
// passed to the handler and encoded again.
std::vector<fw::CommandDecl> echo_table() {
  return {{"set_ui_locale",
           fw::CommandKind::sync,
           {fw::text("locale")},
           [](fw::Call& c) -> fw::CommandResult { return Json(c.text("locale")); },
           nullptr}};
}

// A file that cannot be opened reads as an empty string. For the ready file that makes Json::parse
// throw, so a missing file still fails the test.
std::string read_text(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(HeadlessHost, RefusesRequestsWithoutTheTokenOrWithAForeignHost) {
  test::HostedApp host(echo_table());
  auto c = host.client();
  const std::string host_header = "127.0.0.1:" + std::to_string(host.port());
  struct Case {
    httplib::Headers headers;
    int status;
  };
  // The first three rows leave Host to the client library, which fills in the right one, so they
  // fail on the token alone: absent, wrong, and one character short. The next two carry the right
  // token and fail on Host alone; even localhost with the right port is refused. The last row
  // differs from those two only in its Host, which shows that both checks must pass.
  const Case cases[] = {
      {{}, 403},
      {{{"X-QLM-Token", std::string(64, '0')}}, 403},
      {{{"X-QLM-Token", host.token().substr(1)}}, 403},
      {{{"X-QLM-Token", host.token()}, {"Host", "localhost:" + std::to_string(host.port())}}, 403},
      {{{"X-QLM-Token", host.token()}, {"Host", "evil.example"}}, 403},
      // A cookie is no credential: every loopback port receives it.
      {{{"Cookie", "qlm_token=" + host.token()}}, 403},
      {{{"X-QLM-Token", host.token()}, {"Host", host_header}}, 200},
  };
  for (const auto& k : cases) {
    auto res = c.Post("/__qlm/ipc/set_ui_locale", k.headers, R"({"locale":"en"})", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, k.status);
    if (k.status == 403) {
      EXPECT_TRUE(res->body.empty());
    }
    // Checked on the accepted request too: without this header a browser does not let a page of
    // another origin read the answer.
    EXPECT_FALSE(res->has_header("Access-Control-Allow-Origin"));
  }
  // The window model is guarded; an address with a wrong one-time code opens nothing.
  EXPECT_EQ(c.Get("/__qlm/window")->status, 403);
  EXPECT_EQ(c.Get(("/?qlm_open=" + std::string(64, 'a')).c_str())->status, 403);
}

// The key of one page load, from the page's script tags.
std::string load_key(const std::string& page) {
  // The 64 characters after the marker are taken as they stand. A page without the marker gives an
  // empty string, which the caller's length check turns into a failure.
  const std::string marker = "/__qlm/bridge.js?load=";
  const auto at = page.find(marker);
  return at == std::string::npos ? std::string() : page.substr(at + marker.size(), 64);
}

TEST(HeadlessHost, TheOneTimeAddressServesThePageWhoseScriptsCarryTheToken) {
  test::HostedApp host(echo_table());
  auto c = host.client();
  const std::string open = host.open_target();
  // The client sets the Sec-Fetch headers by hand, with the values a browser sends when an address
  // is opened directly as a top-level page.
  auto page = c.Get(open.c_str(), {{"Sec-Fetch-Site", "none"}, {"Sec-Fetch-Dest", "document"}});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("id=\"root\""), std::string::npos);
  EXPECT_TRUE(page->get_header_value("Content-Security-Policy").starts_with("default-src 'self'"));
  EXPECT_EQ(page->get_header_value("Cache-Control"), "no-store");
  EXPECT_FALSE(page->has_header("Set-Cookie"));
  const std::string key = load_key(page->body);
  // Stops here if no key was found, since every request below would otherwise be made with a
  // useless one.
  ASSERT_EQ(key.size(), 64u) << page->body.substr(0, 400);

  const httplib::Headers script{{"Sec-Fetch-Site", "same-origin"}, {"Sec-Fetch-Dest", "script"}};
  auto bridge = c.Get(("/__qlm/bridge.js?load=" + key).c_str(), script);
  ASSERT_TRUE(bridge);
  EXPECT_NE(bridge->body.find("__QLM_BRIDGE__"), std::string::npos);
  EXPECT_NE(bridge->body.find("\"main\""), std::string::npos);
  // This is the one fetch in the test that may contain the token. The searches below expect it to
  // be absent, and they mean something only because it was found here.
  EXPECT_NE(bridge->body.find(host.token()), std::string::npos);
  // Once per load: a second fetch of the key, or the plain script, carries no token.
  EXPECT_EQ(c.Get(("/__qlm/bridge.js?load=" + key).c_str(), script)->body.find(host.token()),
            std::string::npos);
  auto plain = c.Get("/__qlm/bridge.js", script);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->status, 200);
  EXPECT_EQ(plain->body.find(host.token()), std::string::npos);
  // A reload asks with the tab's token for a key of its own load, good for the init script only.
  auto load = c.Post("/__qlm/load", {{"X-QLM-Token", host.token()}}, "", "text/plain");
  ASSERT_TRUE(load);
  ASSERT_EQ(load->status, 200);
  const std::string reload_key = Json::parse(load->body)["load"].get<std::string>();
  // The reload key is tried on the bridge script first, on purpose: it must not yield the token
  // there, and the try must not use the key up, because the init script still has to accept it on
  // the next line.
  EXPECT_EQ(c.Get(("/__qlm/bridge.js?load=" + reload_key).c_str(), script)->body.find(host.token()),
            std::string::npos);
  EXPECT_EQ(c.Get(("/__qlm/init.js?load=" + reload_key).c_str(), script)->status, 200);
  EXPECT_EQ(c.Get(("/__qlm/init.js?load=" + reload_key).c_str(), script)->status, 403);  // once
  // The plain page, as a reload finds it, carries no key.
  auto again = c.Get("/index.html");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 200);
  // The whole tag is matched, closing quote included, so a bridge address with a load key after it
  // would not pass.
  EXPECT_NE(again->body.find("<script src=\"/__qlm/bridge.js\"></script>"), std::string::npos);
}

// The page says its device pixel ratio; the host's windows take it, and a later change is the
// window's scale changing.
TEST(HeadlessHost, TheWindowTakesThePagesRealScale) {
  test::HostedApp host(echo_table());
  const httplib::Headers token{{"X-QLM-Token", host.token()}};
  auto c = host.client();
  // value_or(0) turns a missing scale into 0, which can never equal the expected 1.0.
  EXPECT_EQ(host.main_window()->scale_factor().value_or(0), 1.0);
  EXPECT_EQ(host.app().backend().monitor_scale_at(0, 0), 1.0);
  // In turn: zero, a number too large, a number given as text, a bare number instead of an object,
  // and an object without the key. None of them may change the scale or count as the page's first
  // report.
  for (const char* bad : {R"({"scale":0})", R"({"scale":100})", R"({"scale":"2"})", "2", "{}"})
    EXPECT_EQ(c.Post("/__qlm/scale", token, bad, "application/json")->status, 400) << bad;
  // The body is a valid one, so the refusal can only come from the missing token.
  EXPECT_EQ(c.Post("/__qlm/scale", {}, R"({"scale":2})", "application/json")->status, 403);
  std::atomic<int> changes{0};
  // Registered before the first accepted report, so both reports could be counted. Going from 1.0
  // to 2 must raise no event and going from 2 to 1.5 must raise one, which leaves the counter at
  // 1.
  host.main_window()->on_event([&](const fw::WindowEvent& e) {
    if (e.kind == fw::WindowEvent::Kind::scale_factor_changed) ++changes;
  });
  EXPECT_EQ(c.Post("/__qlm/scale", token, R"({"scale":2})", "application/json")->status, 204);
  EXPECT_EQ(host.main_window()->scale_factor().value_or(0), 2.0);
  EXPECT_EQ(host.app().backend().monitor_scale_at(0, 0), 2.0);
  EXPECT_EQ(c.Post("/__qlm/scale", token, R"({"scale":1.5})", "application/json")->status, 204);
  // The event may arrive after the 204, so the counter is polled for up to about a second (100
  // steps of 10 ms).
  for (int i = 0; i < 100 && changes == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(changes, 1);  // the first report is where the page starts
}

TEST(HeadlessHost, BadBodiesGetClearErrorsAndTheHostKeepsServing) {
  test::HostedApp host(echo_table());
  struct Case {
    std::string command, body;
    // Built from a plain string, this is a JSON string holding the error text; the text is not
    // parsed as JSON.
    Json answer;
  };
  // The second body needs its explicit length of 17: 15 characters of valid JSON, a zero byte and
  // a brace. Without the length the string would end at the zero byte and the body would be
  // accepted. Arrays and bare text are valid JSON but not objects, so they get a different message
  // from broken JSON. The second duplicate sits inside an argument the command does not declare,
  // and it is still refused.
  const Case cases[] = {
      {"set_ui_locale", "{not json", "invalid args: the request body is not valid JSON"},
      {"set_ui_locale", std::string("{\"locale\":\"en\"}\0{", 17),
       "invalid args: the request body is not valid JSON"},
      {"set_ui_locale", "[1,2]",
       "invalid args: the arguments of command set_ui_locale must be a JSON object"},
      {"set_ui_locale", "\"text\"",
       "invalid args: the arguments of command set_ui_locale must be a JSON object"},
      {"no_such_command_here", "{}", "Command no_such_command_here not allowed by ACL"},
      // A key given twice is refused, at any level, not read as its last copy.
      {"set_ui_locale", R"({"locale":"en","locale":"pl"})",
       "invalid args: the arguments of command set_ui_locale give a key twice"},
      {"set_ui_locale", R"({"locale":"en","x":{"y":1,"y":2}})",
       "invalid args: the arguments of command set_ui_locale give a key twice"},
      // Arguments nested about 5,000 deep (10 KB) are refused before any copy of them is made.
      {"set_ui_locale", R"({"locale":"en","x":)" + std::string(5000, '[') + std::string(5000, ']') + "}",
       "invalid args: the arguments of command set_ui_locale nest deeper than 128 levels"},
  };
  // An unknown command also answers 400, so the text is what tells the cases apart.
  for (const auto& k : cases)
    EXPECT_EQ(host.call(k.command, k.body), std::make_pair(400, k.answer)) << k.body;

  auto c = host.client();
  // One byte over 4 MiB, that is 4,194,305 spaces. Spaces alone are not valid JSON either, so a
  // 413 instead of a 400 shows that the size is judged before the content.
  auto big = c.Post("/__qlm/ipc/set_ui_locale", {{"X-QLM-Token", host.token()}},
                    std::string(4 * 1024 * 1024 + 1, ' '), "application/json");
  ASSERT_TRUE(big);
  EXPECT_EQ(big->status, 413);
  EXPECT_EQ(host.call("set_ui_locale", R"({"locale":"pl"})"), std::make_pair(200, Json("pl")));
}

TEST(HeadlessHost, StreamsEventsToTheWindow) {
  test::HostedApp host(echo_table());
  auto frames = host.read_events_until("first-run",
                                       [&] { host.app().emit_to("main", "first-run", Json("gravewind")); });
  // The payload is sent as JSON, hence the quotes around the word, and the blank line is what ends
  // an event in the stream.
  EXPECT_NE(frames.find("event: first-run\ndata: \"gravewind\"\n\n"), std::string::npos);
}

TEST(HeadlessHost, MaximisingTellsThePageOfTheNewSize) {
  test::HostedApp host(echo_table());
  bool maximised = false;
  // The flag flips on each run, so if the action is run more than once, each run still asks for a
  // real change of state. ASSERT_TRUE leaves only this lambda, not the test, and needs it to
  // return void.
  auto frames = host.read_events_until("window-resized", [&] {
    maximised = !maximised;
    ASSERT_TRUE(maximised ? host.main_window()->maximize() : host.main_window()->unmaximize());
  });
  EXPECT_NE(frames.find("event: window-resized\ndata: {\"width\":1120,\"height\":700}\n\n"),
            std::string::npos);
}

TEST(HeadlessHost, WindowModelFollowsWindowRequests) {
  test::HostedApp host(echo_table());
  auto w = host.main_window();
  ASSERT_TRUE(w->maximize());
  ASSERT_TRUE(w->set_zoom(0.92));
  ASSERT_TRUE(w->minimize());
  auto res = host.client().Get("/__qlm/window", {{"X-QLM-Token", host.token()}});
  ASSERT_TRUE(res);
  auto state = Json::parse(res->body);
  EXPECT_EQ(state["label"], "main");
  EXPECT_EQ(state["width"], 1120);
  EXPECT_EQ(state["height"], 700);
  EXPECT_EQ(state["zoom"], 0.92);
  // The two flags are independent: minimising a maximised window keeps it maximised, and it still
  // counts as visible.
  EXPECT_EQ(state["maximized"], true);
  EXPECT_EQ(state["minimized"], true);
  EXPECT_EQ(state["visible"], true);
}

TEST(HeadlessHost, WritesTheReadyFileAndAnswersPromptsFromTheScript) {
  test::TempFolder dir;
  const auto ready = dir.path() / "ready.json";
  const auto prompts = dir.path() / "prompts.json";
  // The temporary stream is closed at the end of this statement, so the script is complete on disk
  // before the host starts. It holds three answers for the four prompts below.
  std::ofstream(prompts) << R"([{"button":"confirm"},{"folder":"/games/gravewind"},{"cancel":true}])";
  fw::headless::HeadlessOptions options;
  options.ready_file = ready;
  options.prompts = prompts;
  std::vector<std::string> logged;
  std::mutex log_mutex;
  test::HostedApp host(echo_table(), options, [&](fw::App& app) -> std::expected<void, std::string> {
    app.set_log_sink([&](std::string_view line) {
      std::lock_guard lock(log_mutex);
      logged.emplace_back(line);
    });
    return {};
  });
  // Read without waiting: the file must be complete by the time the host's constructor returns.
  auto written = Json::parse(read_text(ready));
  // The host runs inside the test process, so the pid is our own.
  EXPECT_EQ(written["pid"], static_cast<long long>(::getpid()));
  EXPECT_EQ(written["windows"]["main"]["url"], "http://127.0.0.1:" + std::to_string(host.port()));
  EXPECT_EQ(written["windows"]["main"]["token"], host.token());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "ready.json.tmp"));

  auto& backend = host.app().backend();
  // Answers are taken in script order, not matched by title, so the order of these calls matters.
  // The first gets the button, the second the folder, the third the scripted cancel. The fourth
  // finds the script used up and is cancelled rather than left waiting.
  auto a1 = backend.prompt({fw::PromptRequest::Kind::message, "First", "body", {{"confirm", "OK"}}, "main"});
  auto a2 = backend.prompt({fw::PromptRequest::Kind::folder, "Second", "", {}, "main"});
  auto a3 = backend.prompt({fw::PromptRequest::Kind::message, "Third", "", {}, ""});
  auto a4 = backend.prompt({fw::PromptRequest::Kind::message, "Fourth", "", {}, ""});
  EXPECT_EQ(a1.button, "confirm");
  EXPECT_EQ(a2.folder, "/games/gravewind");
  EXPECT_TRUE(a3.cancelled());
  EXPECT_TRUE(a4.cancelled());
  // Declared last, so it is released before the host is destroyed, and a line logged during
  // shutdown can still take the mutex.
  std::lock_guard lock(log_mutex);
  EXPECT_NE(std::find(logged.begin(), logged.end(), "headless prompt: First"), logged.end());
  EXPECT_NE(std::find(logged.begin(), logged.end(), "headless prompt: Fourth"), logged.end());
}

// The system's own dialogs of a player's run: they answer every prompt a script does not, and
// one that cannot be shown is cancelled and logged.
TEST(HeadlessHost, NativePromptsAnswerUnlessAScriptDoes) {
  test::TempFolder dir;
  const auto prompts = dir.path() / "prompts.json";
  {
    // The inner scope closes the file, which flushes it before a host reads it.
    std::ofstream out(prompts);
    out << R"([{"button": "cancel"}])";
  }
  std::vector<std::string> shown;
  std::mutex shown_mutex;
  // Shared by both passes of the loop, so the list of shown prompts covers the whole test. The
  // title "Broken" stands for a dialog that cannot be shown.
  const auto native = [&](const fw::PromptRequest& request) -> std::expected<fw::PromptAnswer, std::string> {
    std::lock_guard lock(shown_mutex);
    shown.push_back(request.window_title + "|" + request.title);
    if (request.title == "Broken") return std::unexpected(std::string("no dialog here"));
    fw::PromptAnswer answer;
    answer.button = "confirm";
    answer.foreground_time = std::chrono::milliseconds(1700);
    return answer;
  };
  for (const bool scripted : {false, true}) {
    fw::headless::HeadlessOptions options;
    if (scripted) options.prompts = prompts;
    // Page prompts are off in the pass with native dialogs, so there the answer has to come from
    // the native callback.
    options.page_prompts = !scripted;
    options.native_prompts = native;
    std::vector<std::string> logged;
    std::mutex log_mutex;
    test::HostedApp host(echo_table(), options, [&](fw::App& app) -> std::expected<void, std::string> {
      app.set_log_sink([&](std::string_view line) {
        std::lock_guard lock(log_mutex);
        logged.emplace_back(line);
      });
      return {};
    });
    fw::PromptRequest request{
        fw::PromptRequest::Kind::message, "Trust it?", "", {{"confirm", "Yes"}, {"cancel", "No"}}, "main"};
    request.window_title = "QUILLMOR";
    const auto answer = host.app().backend().prompt(request);
    if (scripted) {
      EXPECT_EQ(answer.button, "cancel");
      // The native callback is set in this pass as well, yet the script's "cancel" wins over its
      // "confirm".
      continue;
    }
    EXPECT_EQ(answer.button, "confirm");
    EXPECT_EQ(answer.foreground_time, std::chrono::milliseconds(1700));
    request.title = "Broken";
    EXPECT_TRUE(host.app().backend().prompt(request).cancelled());
    std::lock_guard lock(log_mutex);
    EXPECT_NE(std::find(logged.begin(), logged.end(), "native prompt not shown: no dialog here"),
              logged.end());
    EXPECT_NE(std::find(logged.begin(), logged.end(), "headless prompt: Trust it?"), logged.end());
  }
  std::lock_guard lock(shown_mutex);
  // Both entries come from the pass without a script. A third would mean that a scripted prompt
  // had also opened a dialog.
  EXPECT_EQ(shown, (std::vector<std::string>{"QUILLMOR|Trust it?", "QUILLMOR|Broken"}));
}

// A window asked to the front (a second start's hand-over) or to minimise (the game's) is handed
// to the presenter, which can reach it on screen.
TEST(HeadlessHost, FocusAndMinimiseRequestsReachThePresenter) {
  struct Recorder final : fw::headless::WindowPresenter {
    std::mutex mutex;
    std::vector<std::string> raised;
    void served(const fw::headless::ServedWindow&) override {}
    void gone(const std::string&) override {}
    // Writes to the same list as set_minimized, so the order between the two kinds of request can
    // be checked.
    void bring_to_front(const std::string& label) override {
      std::lock_guard lock(mutex);
      raised.push_back(label);
    }
    void set_minimized(const std::string& label, bool minimized) override {
      std::lock_guard lock(mutex);
      raised.push_back(label + (minimized ? " minimised" : " back"));
    }
  };
  // The test keeps its own reference, so it can still read the record after handing the presenter
  // to the host.
  auto recorder = std::make_shared<Recorder>();
  fw::headless::HeadlessOptions options;
  options.presenter = recorder;
  test::HostedApp host(echo_table(), options);
  ASSERT_TRUE(host.main_window()->minimize());
  ASSERT_TRUE(host.main_window()->unminimize());
  ASSERT_TRUE(host.main_window()->focus());
  std::lock_guard lock(recorder->mutex);
  // Compared straight after the calls, with no wait: each request must have reached the presenter
  // by the time its call returns.
  EXPECT_EQ(recorder->raised, (std::vector<std::string>{"main minimised", "main back", "main"}));
}

// A page that closes ends its event stream at once: the presenter hears of it long before the
// stream's next keep-alive (one every 10 s, whose first write after the close still succeeds).
TEST(HeadlessHost, APageThatClosesIsSeenGoneBeforeTheNextKeepAlive) {
  struct Recorder final : fw::headless::WindowPresenter {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<bool> connected;
    void served(const fw::headless::ServedWindow&) override {}
    void gone(const std::string&) override {}
    void page_connected(const std::string& label, bool on) override {
      if (label != "main") return;
      std::lock_guard lock(mutex);
      connected.push_back(on);
      changed.notify_all();
    }
    // Counts all changes since the start, not new ones, so a change that came before the wait is
    // not missed. Returns false when the limit passes first.
    bool wait_for(std::size_t count, std::chrono::seconds limit) {
      std::unique_lock lock(mutex);
      return changed.wait_for(lock, limit, [&] { return connected.size() >= count; });
    }
  };
  auto recorder = std::make_shared<Recorder>();
  fw::headless::HeadlessOptions options;
  options.presenter = recorder;
  test::HostedApp host(echo_table(), options);

  auto page = host.client();
  // Reading an event stream blocks until the stream ends, so it needs its own thread. The receiver
  // returns true to keep reading, which leaves stop() as the way the page ends it.
  std::thread reader([&] {
    (void)page.Get("/__qlm/events", {{"X-QLM-Token", host.token()}},
                   [](const char*, size_t) { return true; });
  });
  ASSERT_TRUE(recorder->wait_for(1, std::chrono::seconds(20))) << "the stream never connected";
  page.stop();  // the page closes: its connection ends
  reader.join();
  // Well within the keep-alive's 10 s: only a stream that notices its reader's end gets here.
  EXPECT_TRUE(recorder->wait_for(2, std::chrono::seconds(6))) << "the closed page was not noticed";
  std::lock_guard lock(recorder->mutex);
  // The exact list also rules out a second connect or a repeated report of the close.
  EXPECT_EQ(recorder->connected, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace qlm

namespace qlm {
namespace {

// A call still out when its window goes away is answered at once, with a text the page can show.
TEST(HeadlessHost, ACallOfAWindowThatGoesAwayEndsWithTheReason) {
  // The flag and the future are captured by value, so the command's thread never depends on this
  // function's locals. The future is a shared one because the table's initialiser list copies its
  // entries, and a plain future cannot be copied.
  auto running = std::make_shared<std::atomic<bool>>(false);
  auto release = std::make_shared<std::promise<void>>();
  auto released = release->get_future().share();
  std::vector<fw::CommandDecl> table{{"set_ui_locale",
                                      fw::CommandKind::async,
                                      {fw::opt_text("locale")},
                                      [running, released](fw::Call&) -> fw::CommandResult {
                                        running->store(true);
                                        // The wait has an end, so the command finishes even if it
                                        // is never released. Its 30 s are longer than the 20 s the
                                        // test allows for the answer, so a held call shows up as a
                                        // failure before "late" can be returned.
                                        released.wait_for(std::chrono::seconds(30));
                                        return Json("late");
                                      },
                                      nullptr}};
  test::HostedApp host(std::move(table));
  const auto [status, body] = [&] {
    // The call blocks until it is answered, so it runs on its own thread while this one closes the
    // window.
    auto answer = std::async(std::launch::async, [&] { return host.call_raw("set_ui_locale", "{}"); });
    // Closing only after the command has started makes sure the call is really in progress when
    // the window goes.
    EXPECT_TRUE(test::eventually([&] { return running->load(); })) << "the command never ran";
    auto c = host.client();
    auto closed = c.Post("/__qlm/window/close", {{"X-QLM-Token", host.token()}}, "", "text/plain");
    EXPECT_TRUE(closed && closed->status == 204);
    // Checked before the command is released, so the answer cannot have come from the command
    // itself.
    EXPECT_EQ(answer.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the call was held";
    // Lets the command's thread finish now instead of sitting out its 30 s.
    release->set_value();
    return answer.get();
  }();
  EXPECT_EQ(status, 503);
  // Parsing without exceptions gives a discarded value for a body that is not JSON, so the
  // comparison fails instead of the test throwing.
  EXPECT_EQ(Json::parse(body, nullptr, false), Json("the window is gone"));
}

}  // namespace
}  // namespace qlm
