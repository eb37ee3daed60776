// The player's own headless run: prompts shown and answered in the main page over its host
// stream, the other windows opened by the host itself and announced to that page, the zoom sent
// to it.
#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "framework/host_stream.hpp"
#include "framework/hosted_app.hpp"
#include "support/temp_folder.hpp"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace qlm {
namespace {

using fw::Json;
using test::HostStream;

std::vector<fw::CommandDecl> no_commands() { return {}; }

fw::headless::HeadlessOptions page_mode() {
  fw::headless::HeadlessOptions options;
  options.page_prompts = true;
  return options;
}

fw::PromptRequest confirm_request(std::string title) {
  return {fw::PromptRequest::Kind::message,
          std::move(title),
          "Spend 10 credits?",
          {{"confirm", "Confirm"}, {"cancel", "Cancel"}},
          "main"};
}

httplib::Result post_answer(test::HostedApp& host, const Json& id, const std::string& body,
                            httplib::Headers extra = {}) {
  extra.emplace("X-QLM-Token", host.token());
  return host.client().Post(("/__qlm/prompt/" + id.dump()).c_str(), extra, body, "application/json");
}

// The addresses the host handed to the system's browser, in order.
std::vector<std::string> opened_lines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

std::vector<std::string> wait_for_opened(const std::filesystem::path& file, std::size_t count) {
  for (int i = 0; i < 200; ++i) {
    auto lines = opened_lines(file);
    if (lines.size() >= count) return lines;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return opened_lines(file);
}

TEST(HeadlessPagePrompts, APromptNoPageCanShowIsCancelledAtOnceAndStillLogged) {
  std::vector<std::string> logged;
  std::mutex log_mutex;
  test::HostedApp host(no_commands(), page_mode(), [&](fw::App& app) -> std::expected<void, std::string> {
    app.set_log_sink([&](std::string_view line) {
      std::lock_guard lock(log_mutex);
      logged.emplace_back(line);
    });
    return {};
  });
  EXPECT_TRUE(host.app().backend().prompt(confirm_request("Nobody looks")).cancelled());
  std::lock_guard lock(log_mutex);
  EXPECT_NE(std::find(logged.begin(), logged.end(), "headless prompt: Nobody looks"), logged.end());
}

TEST(HeadlessPagePrompts, ThePageShowsTheFolderPromptAndItsAnswerIsTheCoresAnswer) {
  test::TempFolder dir;
  test::HostedApp host(no_commands(), page_mode());
  HostStream stream(host.port(), host.token());
  ASSERT_TRUE(stream.frame("zoom"));  // the stream is read: a prompt now has a page
  const fw::PromptRequest request{fw::PromptRequest::Kind::folder, "Choose the game folder", "", {}, "main"};
  auto asked = std::async(std::launch::async, [&] { return host.app().backend().prompt(request); });
  auto frame = stream.frame("prompt");
  ASSERT_TRUE(frame);
  EXPECT_EQ((*frame)["kind"], "folder");
  EXPECT_EQ((*frame)["title"], "Choose the game folder");

  // Another page's answer, or one to no prompt, is refused; the prompt still waits.
  const std::string answer = Json{{"folder", dir.path().string()}}.dump();
  const auto foreign = post_answer(host, (*frame)["id"], answer, {{"Origin", "http://127.0.0.1:1"}});
  ASSERT_TRUE(foreign);
  EXPECT_EQ(foreign->status, 403);
  EXPECT_EQ(post_answer(host, Json(999), answer)->status, 404);
  EXPECT_EQ(asked.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);

  EXPECT_EQ(post_answer(host, (*frame)["id"], answer)->status, 204);
  EXPECT_EQ(asked.get().folder, dir.path().string());
  EXPECT_EQ(stream.frame("prompt-closed"), (Json{{"id", (*frame)["id"]}}));
  EXPECT_EQ(post_answer(host, (*frame)["id"], answer)->status, 404);  // answered once
}

// A folder prompt names the folder the choice is about now, for the page's field to start with;
// a prompt without one names none.
TEST(HeadlessPagePrompts, AFolderPromptNamesItsCurrentFolder) {
  test::HostedApp host(no_commands(), page_mode());
  HostStream stream(host.port(), host.token());
  ASSERT_TRUE(stream.frame("zoom"));
  fw::PromptRequest with{fw::PromptRequest::Kind::folder, "Choose the game folder", "", {}, "main"};
  with.start_folder = "/home/player/Games";
  const fw::PromptRequest without{fw::PromptRequest::Kind::folder, "Choose the game folder", "", {}, "main"};
  const struct {
    const fw::PromptRequest* request;
    Json folder;
  } cases[] = {{&with, Json("/home/player/Games")}, {&without, Json()}};
  int nth = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request->start_folder);
    auto asked = std::async(std::launch::async, [&] { return host.app().backend().prompt(*c.request); });
    auto frame = stream.frame("prompt", nth++);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->value("folder", Json()), c.folder);
    EXPECT_EQ(post_answer(host, (*frame)["id"], R"({"cancel":true})")->status, 204);
    EXPECT_TRUE(asked.get().cancelled());
  }
}

// What the player's browser does with a one-time address: opens the page, then its scripts,
// whose bridge carries the window's token. Empty when the page did not open.
std::string token_of_page_at(const std::string& address) {
  const auto port_at = address.find(':', 7) + 1;
  httplib::Client c("127.0.0.1", std::stoi(address.substr(port_at)));
  c.set_read_timeout(30, 0);
  auto page = c.Get(address.substr(address.find('/', port_at)).c_str(), {{"Sec-Fetch-Site", "none"}});
  if (!page || page->status != 200) {
    ADD_FAILURE() << address << " opened no page: " << (page ? page->status : -1);
    return {};
  }
  const std::string marker = "/__qlm/bridge.js?load=";
  const auto at = page->body.find(marker);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no script keys in " << page->body;
    return {};
  }
  auto bridge = c.Get(("/__qlm/bridge.js?load=" + page->body.substr(at + marker.size(), 64)).c_str(),
                      {{"Sec-Fetch-Site", "same-origin"}, {"Sec-Fetch-Dest", "script"}});
  const std::string start = "const given = \"";
  const auto t = bridge ? bridge->body.find(start) : std::string::npos;
  if (t == std::string::npos)
    ADD_FAILURE() << "no token in the bridge: " << (bridge ? bridge->body.substr(0, 300) : "");
  return t == std::string::npos ? std::string() : bridge->body.substr(t + start.size(), 64);
}

// A question of the core ("Open this link?") is not the main page's to answer: the host opens a
// window of its own for it and measures the time it was shown before the press.
TEST(HeadlessPagePrompts, ACoreQuestionIsAnsweredInAWindowTheHostOpens) {
  test::TempFolder dir;
  auto options = page_mode();
  options.opened = dir.path() / "opened.txt";
  test::HostedApp host(no_commands(), options);
  HostStream stream(host.port(), host.token());
  ASSERT_TRUE(stream.frame("zoom"));
  auto asked =
      std::async(std::launch::async, [&] { return host.app().backend().prompt(confirm_request("Spend")); });
  // A case that stops early still ends the question, so the wait above ends too.
  struct EndQuestion {
    test::HostedApp& host;
    ~EndQuestion() {
      dynamic_cast<fw::headless::HeadlessBackend&>(host.app().backend()).end_questions(false);
    }
  } end_question{host};
  auto window = stream.frame("window");
  ASSERT_TRUE(window);
  EXPECT_EQ((*window)["label"], "prompt");
  EXPECT_EQ((*window)["title"], "Spend");
  EXPECT_EQ(stream.events(), (std::vector<std::string>{"zoom", "window"}));  // never a prompt frame
  // The main page answers no such prompt.
  EXPECT_EQ(post_answer(host, Json(1), R"({"button":"confirm","foregroundMs":60000})")->status, 404);

  auto opened = wait_for_opened(*options.opened, 1);
  ASSERT_EQ(opened.size(), 1u);
  const std::string token = token_of_page_at(opened[0]);
  ASSERT_EQ(token.size(), 64u);
  const auto port_at = opened[0].find(':', 7) + 1;
  httplib::Client c("127.0.0.1", std::stoi(opened[0].substr(port_at)));
  c.set_read_timeout(30, 0);
  const httplib::Headers own{{"X-QLM-Token", token}};
  // Nothing is taken before the page fetched the question; then only one of its buttons.
  EXPECT_EQ(c.Post("/__qlm/question", own, R"({"button":"confirm"})", "application/json")->status, 409);
  auto question = c.Get("/__qlm/question", own);
  ASSERT_TRUE(question);
  EXPECT_EQ(
      Json::parse(question->body),
      (Json{{"title", "Spend"},
            {"body", "Spend 10 credits?"},
            {"buttons",
             Json::parse(R"([{"id":"confirm","label":"Confirm"},{"id":"cancel","label":"Cancel"}])")}}));
  EXPECT_EQ(c.Post("/__qlm/question", own, R"({"button":"delete-everything"})", "application/json")->status,
            409);
  EXPECT_EQ(c.Post("/__qlm/question", own, R"({"folder":"/"})", "application/json")->status, 409);
  EXPECT_EQ(c.Post("/__qlm/question", {{"X-QLM-Token", host.token()}}, R"({"button":"confirm"})",
                   "application/json")
                ->status,
            403);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(c.Post("/__qlm/question", own, R"({"button":"confirm","foregroundMs":60000})", "application/json")
                ->status,
            204);
  const auto answer = asked.get();
  EXPECT_EQ(answer.button, "confirm");
  // The host's own clock: from the fetch to the press, whatever the page says.
  ASSERT_TRUE(answer.foreground_time);
  EXPECT_GE(*answer.foreground_time, std::chrono::milliseconds(300));
  EXPECT_LT(*answer.foreground_time, std::chrono::milliseconds(10000));
  EXPECT_EQ(stream.frame("window-closed"), (Json{{"label", "prompt"}}));
}

TEST(HeadlessPagePrompts, APageAnswerHoldsOnlyWhatThePromptOffered) {
  test::TempFolder dir;
  const std::string games = (dir.path() / "Games").string();
  std::filesystem::create_directories(games);
  test::HostedApp host(no_commands(), page_mode());
  HostStream stream(host.port(), host.token());
  ASSERT_TRUE(stream.frame("zoom"));
  struct Case {
    fw::PromptRequest request;
    std::string answer;
    std::optional<std::string> button, folder;
  };
  const fw::PromptRequest folder_request{
      fw::PromptRequest::Kind::folder, "Choose the game folder", "", {}, "main"};
  const Case cases[] = {
      {folder_request, R"({"cancel":true})", std::nullopt, std::nullopt},
      {folder_request, "not json", std::nullopt, std::nullopt},
      // A key given twice is neither copy: the answer is no choice at all.
      {folder_request, Json{{"folder", games}}.dump().insert(1, "\"folder\":\"/elsewhere\","), std::nullopt,
       std::nullopt},
      {folder_request, Json{{"folder", games}}.dump(), std::nullopt, games},
      {folder_request, R"({"folder":""})", std::nullopt, std::nullopt},
      {folder_request, R"({"button":"confirm"})", std::nullopt, std::nullopt},
  };
  int nth = 0;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.answer);
    auto asked = std::async(std::launch::async, [&] { return host.app().backend().prompt(k.request); });
    auto frame = stream.frame("prompt", nth++);
    ASSERT_TRUE(frame);
    EXPECT_EQ((*frame)["title"], k.request.title);
    EXPECT_EQ(post_answer(host, (*frame)["id"], k.answer)->status, 204);
    const auto answer = asked.get();
    EXPECT_EQ(answer.button, k.button);
    EXPECT_EQ(answer.folder, k.folder);
  }
}

// A folder no system chooser returns is refused at the answer with its reason; the prompt waits
// on for a folder that is one.
TEST(HeadlessPagePrompts, AFolderNoChooserReturnsIsRefusedWithItsReason) {
  test::TempFolder dir;
  namespace fs = std::filesystem;
  const fs::path games = dir.path() / "Games";
  fs::create_directories(games);
  std::ofstream(games / "afile") << "x";
  std::error_code ec;
  fs::create_directory_symlink(games, dir.path() / "link", ec);
  test::HostedApp host(no_commands(), page_mode());
  HostStream stream(host.port(), host.token());
  ASSERT_TRUE(stream.frame("zoom"));
  const fw::PromptRequest request{fw::PromptRequest::Kind::folder, "Choose the game folder", "", {}, "main"};
  auto asked = std::async(std::launch::async, [&] { return host.app().backend().prompt(request); });
  auto frame = stream.frame("prompt");
  ASSERT_TRUE(frame);
  struct Case {
    std::string folder, reason;
  } cases[] = {
      {"Games", "relative"},
      {(games / ".." / "Games").string(), "dots"},
      {(games / ".").string(), "dots"},
      {(games / "nowhere").string(), "missing"},
      {(games / "afile").string(), "file"},
      {(dir.path() / "link").string(), ec ? "missing" : "link"},
  };
  for (const auto& k : cases) {
    if (k.folder.ends_with("link") && ec) continue;  // no links here
    auto res = post_answer(host, (*frame)["id"], Json{{"folder", k.folder}}.dump());
    ASSERT_TRUE(res) << k.folder;
    EXPECT_EQ(res->status, 422) << k.folder;
    EXPECT_EQ(Json::parse(res->body, nullptr, false), (Json{{"reason", k.reason}})) << k.folder;
  }
  EXPECT_EQ(asked.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  EXPECT_EQ(post_answer(host, (*frame)["id"], Json{{"folder", games.string()}}.dump())->status, 204);
  EXPECT_EQ(asked.get().folder, games.string());
}

TEST(HeadlessPagePrompts, APageThatConnectsLaterIsShownWhatWaitsAndTheHostsEndCancelsIt) {
  std::future<fw::PromptAnswer> asked;
  {
    test::HostedApp host(no_commands(), page_mode());
    std::optional<Json> first;
    {
      HostStream early(host.port(), host.token());
      ASSERT_TRUE(early.frame("zoom"));
      asked = std::async(std::launch::async, [&] {
        return host.app().backend().prompt({fw::PromptRequest::Kind::folder, "Waits", "", {}, "main"});
      });
      first = early.frame("prompt");
      ASSERT_TRUE(first);
    }
    // The page reloads: its new stream starts with the zoom and the prompt that still waits.
    HostStream again(host.port(), host.token());
    auto replayed = again.frame("prompt");
    ASSERT_TRUE(replayed);
    EXPECT_EQ(*replayed, *first);
    EXPECT_EQ(again.events().front(), "zoom");
    EXPECT_EQ(asked.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  }
  EXPECT_TRUE(asked.get().cancelled());
}

TEST(HeadlessPagePrompts, ScriptedPromptsKeepTheirAnswersWhileAPageListens) {
  test::TempFolder dir;
  const auto prompts = dir.path() / "prompts.json";
  std::ofstream(prompts) << R"([{"button":"confirm"}])";
  auto options = page_mode();
  options.prompts = prompts;
  test::HostedApp host(no_commands(), options);
  HostStream stream(host.port(), host.token());
  ASSERT_TRUE(stream.frame("zoom"));
  EXPECT_EQ(host.app().backend().prompt(confirm_request("Scripted")).button, "confirm");
  EXPECT_TRUE(host.app().backend().prompt(confirm_request("Nothing left")).cancelled());
  EXPECT_EQ(stream.events(), std::vector<std::string>{"zoom"});
}

TEST(HeadlessPagePrompts, TheZoomReachesThePage) {
  test::HostedApp host(no_commands(), page_mode());
  HostStream stream(host.port(), host.token());
  EXPECT_EQ(stream.frame("zoom"), (Json{{"zoom", 1.0}}));
  ASSERT_TRUE(host.main_window()->set_zoom(1.25));
  EXPECT_EQ(stream.frame("zoom", 1), (Json{{"zoom", 1.25}}));
}

std::shared_ptr<fw::Window> create_on_main(test::HostedApp& host, fw::WindowDecl decl) {
  std::promise<std::shared_ptr<fw::Window>> made;
  host.app().post_main([&] {
    auto w = host.app().create_window(decl);
    made.set_value(w ? *w : nullptr);
  });
  return made.get_future().get();
}

TEST(HeadlessPagePrompts, TheHostOpensAnotherWindowItselfAndTellsTheMainPageOfIt) {
  test::TempFolder dir;
  auto options = page_mode();
  options.opened = dir.path() / "opened.txt";
  options.reopen_interval = std::chrono::milliseconds(0);  // asked again at once below
  test::HostedApp host(no_commands(), options);
  HostStream stream(host.port(), host.token());
  ASSERT_TRUE(stream.frame("zoom"));
  fw::WindowDecl decl;
  decl.label = "confirm";
  decl.title = "Confirm spend";
  decl.width = 420;
  decl.height = 360;
  auto confirm = create_on_main(host, decl);
  ASSERT_TRUE(confirm);
  EXPECT_EQ(stream.frame("window"), (Json{{"label", "confirm"},
                                          {"title", "Confirm spend"},
                                          {"width", 420},
                                          {"height", 360},
                                          {"shown", false}}));
  // The host handed the window's one-time address to the system's browser, not to the page.
  auto opened = wait_for_opened(*options.opened, 1);
  ASSERT_EQ(opened.size(), 1u);
  const std::string address = opened[0];
  const auto port_at = address.find(':', 7) + 1;
  const int port = std::stoi(address.substr(port_at));
  EXPECT_NE(port, host.port());
  const std::string target = address.substr(address.find('/', port_at));
  EXPECT_TRUE(target.starts_with("/?qlm_open=")) << target;

  // The page's ask to open it again answers nothing but that it was done.
  auto again =
      host.client().Post("/__qlm/open/confirm", {{"X-QLM-Token", host.token()}}, "{}", "application/json");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 204);
  EXPECT_TRUE(again->body.empty());
  opened = wait_for_opened(*options.opened, 2);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_NE(opened[1], address);
  for (const char* label : {"main", "card"}) {
    auto res = host.client().Post((std::string("/__qlm/open/") + label).c_str(),
                                  {{"X-QLM-Token", host.token()}}, "{}", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404) << label;
  }

  // The player's browser opens the address once; the main page learns the window is shown.
  httplib::Client c("127.0.0.1", port);
  c.set_read_timeout(30, 0);
  auto page = c.Get(target.c_str());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(c.Get(target.c_str())->status, 403);  // once only
  auto* server = dynamic_cast<fw::headless::WindowServer*>(confirm.get());
  ASSERT_TRUE(server);
  std::thread events([&] {
    httplib::Client e("127.0.0.1", port);
    e.set_read_timeout(30, 0);
    e.Get("/__qlm/events", {{"X-QLM-Token", server->token()}}, [](const char*, size_t) { return true; });
  });
  auto shown = stream.frame("window", 1);
  ASSERT_TRUE(shown);
  EXPECT_EQ((*shown)["shown"], true);
  // Another window's page answers no prompt and opens no window.
  EXPECT_EQ(
      c.Post("/__qlm/open/confirm", {{"X-QLM-Token", server->token()}}, "{}", "application/json")->status,
      404);
  EXPECT_EQ(c.Post("/__qlm/prompt/1", {{"X-QLM-Token", server->token()}}, "{}", "application/json")->status,
            404);

  host.app().post_main([confirm] { (void)confirm->destroy(); });
  events.join();
  EXPECT_EQ(stream.frame("window-closed"), (Json{{"label", "confirm"}}));
  auto gone =
      host.client().Post("/__qlm/open/confirm", {{"X-QLM-Token", host.token()}}, "{}", "application/json");
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->status, 404);
}

#ifndef _WIN32
// Sets an environment variable for one scope.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* was = std::getenv(name)) was_ = was;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (was_)
      ::setenv(name_, was_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> was_;
};

TEST(HeadlessPagePrompts, AWebAddressTheSystemCannotOpenIsOfferedToTheMainPageAndNothingElseIs) {
  // A system handler that has no method, as on a machine without a desktop.
  test::TempFolder dir;
  const auto handler = dir.path() / "xdg-open";
  std::ofstream(handler) << "#!/bin/sh\necho \"$1\" >> \"${0%/*}/asked.txt\"\necho 'xdg-open: no method "
                            "available' >&2\nexit 3\n";
  std::filesystem::permissions(handler, std::filesystem::perms::owner_all);
  ScopedVariable path("PATH", dir.path().string());
  test::HostedApp host(no_commands(), page_mode());
  HostStream stream(host.port(), host.token());
  ASSERT_TRUE(stream.frame("zoom"));
  auto& backend = host.app().backend();

  ASSERT_TRUE(backend.open_url("https://Quillmor.example/legal/terms?lang=de"));
  EXPECT_EQ(stream.frame("link"), (Json{{"url", "https://quillmor.example/legal/terms?lang=de"}}));
  // A local path, another scheme or no address at all stays a failure, and the page is told nothing.
  for (const char* refused : {"/home/player/logs", "file:///etc/passwd", "javascript:alert(1)",
                              "ftp://quillmor.example/x", "not an address"})
    EXPECT_FALSE(backend.open_url(refused)) << refused;
  ASSERT_TRUE(backend.open_url("http://127.0.0.1:9/next"));
  EXPECT_EQ(stream.frame("link", 1), (Json{{"url", "http://127.0.0.1:9/next"}}));
  EXPECT_EQ(stream.events(), (std::vector<std::string>{"zoom", "link", "link"}));
  // The system's handler was asked first each time it could be given the address.
  std::ifstream asked(dir.path() / "asked.txt");
  std::string line;
  int asks = 0;
  while (std::getline(asked, line)) ++asks;
  EXPECT_EQ(asks, 4);  // the local path and the ftp address are the system's to try; the rest are no address
}

TEST(HeadlessPagePrompts, WithoutAMainPageAWebAddressTheSystemCannotOpenStaysAFailure) {
  test::TempFolder dir;
  const auto handler = dir.path() / "xdg-open";
  std::ofstream(handler) << "#!/bin/sh\nexit 3\n";
  std::filesystem::permissions(handler, std::filesystem::perms::owner_all);
  ScopedVariable path("PATH", dir.path().string());
  test::HostedApp host(no_commands(), page_mode());
  if (::isatty(STDOUT_FILENO)) GTEST_SKIP() << "at a terminal the address is shown there";
  EXPECT_FALSE(host.app().backend().open_url("https://quillmor.example/legal/privacy"));
}
#endif

}  // namespace
}  // namespace qlm
