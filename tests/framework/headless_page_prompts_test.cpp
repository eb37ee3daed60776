// The player's own headless run: prompts shown and answered in the main page over its host
// stream, the other windows handed to that page with one-time addresses, the zoom sent to it.
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>

#include "framework/hosted_app.hpp"
#include "support/temp_folder.hpp"

namespace qlm {
namespace {

using fw::Json;

std::vector<fw::CommandDecl> no_commands() { return {}; }

fw::headless::HeadlessOptions page_mode() {
  fw::headless::HeadlessOptions options;
  options.page_prompts = true;
  return options;
}

// Reads the main page's host stream on a thread of its own, as the page's host script does.
class HostStream {
 public:
  HostStream(int port, std::string token) : client_("127.0.0.1", port), token_(std::move(token)) {
    client_.set_read_timeout(30, 0);
    thread_ = std::thread([this] {
      client_.Get("/__qlm/host", {{"X-QLM-Token", token_}}, [this](const char* data, size_t len) {
        std::lock_guard lock(mutex_);
        buffer_.append(data, len);
        changed_.notify_all();
        return true;
      });
    });
  }
  ~HostStream() {
    client_.stop();  // the page goes away
    thread_.join();
  }
  // The payload of the `nth` frame of `event` (0: the first), waiting up to 10 s for it.
  std::optional<Json> frame(const std::string& event, int nth = 0) {
    std::unique_lock lock(mutex_);
    std::optional<Json> found;
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return (found = find(event, nth)).has_value(); });
    return found;
  }
  std::vector<std::string> events() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (std::size_t at = 0; (at = buffer_.find("event: ", at)) != std::string::npos; at += 7)
      names.push_back(buffer_.substr(at + 7, buffer_.find('\n', at) - at - 7));
    return names;
  }

 private:
  std::optional<Json> find(const std::string& event, int nth) const {
    const std::string marker = "event: " + event + "\ndata: ";
    std::size_t at = 0;
    for (int seen = 0;; ++seen, at += marker.size()) {
      at = buffer_.find(marker, at);
      if (at == std::string::npos) return std::nullopt;
      const auto end = buffer_.find("\n\n", at);
      if (end == std::string::npos) return std::nullopt;
      if (seen == nth) return Json::parse(buffer_.substr(at + marker.size(), end - at - marker.size()));
    }
  }

  httplib::Client client_;
  std::string token_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string buffer_;
  std::thread thread_;
};

fw::PromptRequest confirm_request(std::string title) {
  return {fw::PromptRequest::Kind::message, std::move(title), "Spend 10 credits?", {{"confirm", "Confirm"}, {"cancel", "Cancel"}},
          "main"};
}

httplib::Result post_answer(test::HostedApp& host, const Json& id, const std::string& body, httplib::Headers extra = {}) {
  extra.emplace("X-QLM-Token", host.token());
  return host.client().Post(("/__qlm/prompt/" + id.dump()).c_str(), extra, body, "application/json");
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

TEST(HeadlessPagePrompts, ThePageShowsThePromptAndItsAnswerIsTheCoresAnswer) {
  test::HostedApp host(no_commands(), page_mode());
  HostStream stream(host.port(), host.token());
  ASSERT_TRUE(stream.frame("zoom"));  // the stream is read: a prompt now has a page
  auto asked = std::async(std::launch::async, [&] { return host.app().backend().prompt(confirm_request("Spend")); });
  auto frame = stream.frame("prompt");
  ASSERT_TRUE(frame);
  EXPECT_EQ((*frame)["kind"], "message");
  EXPECT_EQ((*frame)["title"], "Spend");
  EXPECT_EQ((*frame)["body"], "Spend 10 credits?");
  EXPECT_EQ((*frame)["buttons"], Json::parse(R"([{"id":"confirm","label":"Confirm"},{"id":"cancel","label":"Cancel"}])"));

  // Another page's answer, or one to no prompt, is refused; the prompt still waits.
  const auto foreign = post_answer(host, (*frame)["id"], R"({"button":"confirm"})", {{"Origin", "http://127.0.0.1:1"}});
  ASSERT_TRUE(foreign);
  EXPECT_EQ(foreign->status, 404);
  EXPECT_EQ(post_answer(host, Json(999), R"({"button":"confirm"})")->status, 404);
  EXPECT_EQ(asked.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);

  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(post_answer(host, (*frame)["id"], R"({"button":"confirm","foregroundMs":60000})")->status, 204);
  const auto answer = asked.get();
  EXPECT_EQ(answer.button, "confirm");
  // The page's time in front is capped by the time since the prompt was shown.
  ASSERT_TRUE(answer.foreground_time);
  EXPECT_GE(*answer.foreground_time, std::chrono::milliseconds(300));
  EXPECT_LT(*answer.foreground_time, std::chrono::milliseconds(60000));
  EXPECT_EQ(stream.frame("prompt-closed"), (Json{{"id", (*frame)["id"]}}));
  EXPECT_EQ(post_answer(host, (*frame)["id"], R"({"button":"confirm"})")->status, 404);  // answered once
}

TEST(HeadlessPagePrompts, APageAnswerHoldsOnlyWhatThePromptOffered) {
  test::HostedApp host(no_commands(), page_mode());
  HostStream stream(host.port(), host.token());
  ASSERT_TRUE(stream.frame("zoom"));
  struct Case {
    fw::PromptRequest request;
    std::string answer;
    std::optional<std::string> button, folder;
  };
  const fw::PromptRequest folder_request{fw::PromptRequest::Kind::folder, "Choose the game folder", "", {}, "main"};
  const Case cases[] = {
      {confirm_request("A"), R"({"button":"cancel"})", "cancel", std::nullopt},
      {confirm_request("B"), R"({"button":"delete-everything"})", std::nullopt, std::nullopt},
      {confirm_request("C"), R"({"folder":"/home/player"})", std::nullopt, std::nullopt},
      {confirm_request("D"), R"({"cancel":true})", std::nullopt, std::nullopt},
      {confirm_request("E"), "not json", std::nullopt, std::nullopt},
      // A key given twice is neither copy: the answer is no press at all.
      {confirm_request("F"), R"({"button":"cancel","button":"confirm"})", std::nullopt, std::nullopt},
      {folder_request, R"({"folder":"/home/player/Games/Gravewind"})", std::nullopt, "/home/player/Games/Gravewind"},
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

TEST(HeadlessPagePrompts, APageThatConnectsLaterIsShownWhatWaitsAndTheHostsEndCancelsIt) {
  std::future<fw::PromptAnswer> asked;
  {
    test::HostedApp host(no_commands(), page_mode());
    std::optional<Json> first;
    {
      HostStream early(host.port(), host.token());
      ASSERT_TRUE(early.frame("zoom"));
      asked = std::async(std::launch::async, [&] { return host.app().backend().prompt(confirm_request("Waits")); });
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

TEST(HeadlessPagePrompts, AnotherWindowIsHandedToTheMainPageWithOneTimeAddresses) {
  test::HostedApp host(no_commands(), page_mode());
  HostStream stream(host.port(), host.token());
  ASSERT_TRUE(stream.frame("zoom"));
  fw::WindowDecl decl;
  decl.label = "confirm";
  decl.title = "Confirm spend";
  decl.width = 420;
  decl.height = 360;
  auto confirm = create_on_main(host, decl);
  ASSERT_TRUE(confirm);
  EXPECT_EQ(stream.frame("window"),
            (Json{{"label", "confirm"}, {"title", "Confirm spend"}, {"width", 420}, {"height", 360}}));

  auto address_of = [&](const std::string& label) -> std::optional<std::string> {
    auto res = host.client().Post(("/__qlm/open/" + label).c_str(), {{"X-QLM-Token", host.token()}}, "{}", "application/json");
    if (!res || res->status != 200) return std::nullopt;
    return Json::parse(res->body)["url"].get<std::string>();
  };
  EXPECT_FALSE(address_of("main"));
  EXPECT_FALSE(address_of("card"));
  const auto address = address_of("confirm");
  ASSERT_TRUE(address);
  const auto parsed = std::string(*address);
  const auto port_at = parsed.find(':', 7) + 1;
  const int port = std::stoi(parsed.substr(port_at));
  EXPECT_NE(port, host.port());
  EXPECT_EQ(parsed.find("qlm_token"), std::string::npos);  // the window's token is not handed out
  const std::string target = parsed.substr(parsed.find('/', port_at));

  httplib::Client c("127.0.0.1", port);
  auto opened = c.Get(target.c_str());
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->status, 303);
  const std::string cookie = opened->get_header_value("Set-Cookie");
  const std::string name = "qlm_token_" + std::to_string(port) + "=";
  ASSERT_TRUE(cookie.starts_with(name)) << cookie;
  EXPECT_NE(cookie.find("HttpOnly; SameSite=Strict; Path=/"), std::string::npos);
  EXPECT_EQ(c.Get(target.c_str())->status, 403);  // once only
  // The page's cookie opens it beside the main page's plain cookie of another port.
  const std::string pair = cookie.substr(0, cookie.find(';'));
  auto window = c.Get("/__qlm/window", {{"Cookie", "qlm_token=" + host.token() + "; " + pair}});
  ASSERT_TRUE(window);
  EXPECT_EQ(window->status, 200);
  EXPECT_EQ(Json::parse(window->body)["label"], "confirm");
  // Another window's page answers no prompt and hands out no address.
  EXPECT_EQ(c.Post("/__qlm/open/confirm", {{"Cookie", pair}}, "{}", "application/json")->status, 404);
  EXPECT_EQ(c.Post("/__qlm/prompt/1", {{"Cookie", pair}}, "{}", "application/json")->status, 404);

  host.app().post_main([confirm] { (void)confirm->destroy(); });
  EXPECT_EQ(stream.frame("window-closed"), (Json{{"label", "confirm"}}));
  EXPECT_FALSE(address_of("confirm"));
}

TEST(HeadlessPagePrompts, TheTokenAddressAlsoSetsTheCookieOfItsPort) {
  test::HostedApp host(no_commands(), page_mode());
  auto res = host.client().Get(("/?qlm_token=" + host.token()).c_str());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->get_header_value("Set-Cookie", 0), "qlm_token=" + host.token() + "; HttpOnly; SameSite=Strict; Path=/");
  EXPECT_EQ(res->get_header_value("Set-Cookie", 1),
            "qlm_token_" + std::to_string(host.port()) + "=" + host.token() + "; HttpOnly; SameSite=Strict; Path=/");
  // A plain cookie of another launcher leaves the page's own port cookie in force.
  auto page = host.client().Get(
      "/__qlm/window",
      {{"Cookie", "qlm_token=" + std::string(64, 'a') + "; qlm_token_" + std::to_string(host.port()) + "=" + host.token()}});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(host.client().Get("/__qlm/window", {{"Cookie", "qlm_token_1=" + host.token()}})->status, 403);
}

}  // namespace
}  // namespace qlm
