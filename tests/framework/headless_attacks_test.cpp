// Attacks on the headless host, each through the real host: from the main page, from another page
// of the same browser (another loopback port, another site) and from a program holding only the
// main window's token. Every row names what it tries; each must fail.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <thread>

#include "framework/host_stream.hpp"
#include "framework/hosted_app.hpp"
#include "qlmid/loopback/raw_http_client.hpp"
#include "support/eventually.hpp"
#include "support/temp_folder.hpp"
#ifndef _WIN32
#include "support/other_account.hpp"
#endif

namespace qlm {
namespace {

using fw::Json;

constexpr std::string_view kNonce = "nonce-of-the-confirmation-5f1c";

// A host in the player's own run (prompts and windows through the main page) with a confirmation
// window standing, whose init script holds a secret.
class Target {
 public:
  using Tweak = std::function<void(fw::headless::HeadlessOptions&)>;
  explicit Target(const Tweak& tweak = {}) : host_(table(), options(dir_, tweak)) {
    fw::WindowDecl decl;
    decl.label = "confirm";
    decl.page = "confirm.html";
    decl.title = "Confirm";
    decl.width = 460;
    decl.height = 470;
    decl.init_script = "window.__SECRET__='" + std::string(kNonce) + "';";
    std::promise<std::shared_ptr<fw::Window>> made;
    host_.app().post_main([&] {
      auto w = host_.app().create_window(decl);
      made.set_value(w ? *w : nullptr);
    });
    confirm_ = made.get_future().get();
    if (!confirm_) throw std::runtime_error("no confirmation window");
  }

  test::HostedApp& host() { return host_; }
  fw::headless::WindowServer& confirm() { return *dynamic_cast<fw::headless::WindowServer*>(confirm_.get()); }
  int calls() const { return calls_->load(); }
  std::string main_host() { return "127.0.0.1:" + std::to_string(host_.port()); }
  std::string other_origin() { return "http://127.0.0.1:" + std::to_string(confirm().port()); }
  httplib::Client main() { return host_.client(); }
  httplib::Client window() {
    httplib::Client c("127.0.0.1", confirm().port());
    c.set_read_timeout(30, 0);
    return c;
  }
  bool confirm_standing() { return host_.app().window("confirm") != nullptr; }
  // The ready file as it stands now (null while it cannot be read). Under Wine an open that meets
  // the writer's rename fails for a moment: read again rather than answer a value whose first
  // subscript throws, which would leave a row's asking thread waiting for ever.
  Json ready() {
    for (int attempt = 0; attempt < 50; ++attempt) {
      std::ifstream in(dir_.path() / "ready.json");
      std::stringstream text;
      text << in.rdbuf();
      Json parsed = Json::parse(text.str(), nullptr, false);
      if (parsed.is_object()) return parsed;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return Json();
  }
  std::vector<std::string> opened() {
    std::ifstream in(dir_.path() / "opened.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) lines.push_back(line);
    return lines;
  }
  // The player opens the main page: the page and the key of its scripts.
  std::pair<int, std::string> open_main(httplib::Headers headers = {{"Sec-Fetch-Site", "none"},
                                                                    {"Sec-Fetch-Dest", "document"}}) {
    auto res = main().Get(host_.open_target().c_str(), headers);
    if (!res) return {0, ""};
    const std::string marker = "/__qlm/bridge.js?load=";
    const auto at = res->body.find(marker);
    return {res->status, at == std::string::npos ? std::string() : res->body.substr(at + marker.size(), 64)};
  }

 private:
  static fw::headless::HeadlessOptions options(test::TempFolder& dir, const Tweak& tweak) {
    fw::headless::HeadlessOptions o;
    o.page_prompts = true;
    o.opened = dir.path() / "opened.txt";
    o.ready_file = dir.path() / "ready.json";
    if (tweak) tweak(o);
    return o;
  }
  std::vector<fw::CommandDecl> table() {
    auto calls = calls_;
    return {{"set_ui_locale",
             fw::CommandKind::sync,
             {fw::opt_text("locale")},
             [calls](fw::Call& c) -> fw::CommandResult {
               ++*calls;
               return Json(c.opt_text("locale").value_or("none"));
             },
             nullptr}};
  }

  std::shared_ptr<std::atomic<int>> calls_ = std::make_shared<std::atomic<int>>(0);
  test::TempFolder dir_;
  test::HostedApp host_;
  std::shared_ptr<fw::Window> confirm_;
};

bool ok_status_code(int status) { return status >= 200 && status < 300; }
bool ok_status(const httplib::Result& res) { return res && ok_status_code(res->status); }
bool guarded(const httplib::Result& res) {
  return res && res->get_header_value("X-Content-Type-Options") == "nosniff" &&
         res->get_header_value("Cross-Origin-Resource-Policy") == "same-origin";
}

httplib::Result chunked_post(httplib::Client& c, const std::string& path, const httplib::Headers& headers,
                             std::size_t bytes) {
  auto sent = std::make_shared<std::size_t>(0);
  return c.Post(
      path.c_str(), headers,
      [sent, bytes](std::size_t, httplib::DataSink& sink) {
        const std::string piece(std::min<std::size_t>(64 * 1024, bytes - *sent), 'x');
        if (!piece.empty()) {
          *sent += piece.size();
          return sink.write(piece.data(), piece.size());
        }
        sink.done();
        return true;
      },
      "application/json");
}

// Bytes sent as they stand, the connection kept open after them (as a peer that waits for its
// answer does), and what comes back within a few seconds: a host that waits for more gives nothing.
std::string raw_reply(int port, std::string_view request) {
  using namespace qlmid::testing;
  const RawSocket fd = new_raw_socket();
  if (fd == kNoRawSocket) return {};
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string reply;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    set_receive_limit(fd, 5);
    for (std::size_t sent = 0; sent < request.size();) {
      const auto n = ::send(fd, request.data() + sent, static_cast<int>(request.size() - sent), send_flags());
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    char buffer[4096];
    for (;;) {
      const auto n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      reply.append(buffer, static_cast<std::size_t>(n));
    }
  }
  close_raw(fd);
  return reply;
}

int port_of(const std::string& address) { return std::stoi(address.substr(address.find(':', 7) + 1)); }
std::string target_of(const std::string& address) { return address.substr(address.find('/', 7)); }

// Event streams held open on a window, each on a connection of its own, until the end of scope.
class HeldStreams {
 public:
  HeldStreams(int port, const std::string& token, int count) {
    for (int i = 0; i < count; ++i) {
      auto client = std::make_unique<httplib::Client>("127.0.0.1", port);
      client->set_read_timeout(30, 0);
      auto* c = client.get();
      const std::string path = i % 2 == 0 ? "/__qlm/events" : "/__qlm/host";
      clients_.push_back(std::move(client));
      threads_.emplace_back([c, path, token] {
        c->Get(path.c_str(), {{"X-QLM-Token", token}}, [](const char*, size_t) { return true; });
      });
    }
  }
  ~HeldStreams() {
    for (auto& c : clients_) c->stop();
    for (auto& t : threads_) t.join();
  }

 private:
  std::vector<std::unique_ptr<httplib::Client>> clients_;
  std::vector<std::thread> threads_;
};

struct Attack {
  const char* name;
  // True when the attack got through.
  std::function<bool(Target&)> got_through;
};

const Attack kAttacks[] = {
    {"the main token asks for the confirmation window's address",
     [](Target& t) {
       auto res = t.main().Post("/__qlm/open/confirm", {{"X-QLM-Token", t.host().token()}}, "{}",
                                "application/json");
       return res && (res->body.find("qlm_open") != std::string::npos ||
                      res->body.find(t.confirm().token()) != std::string::npos ||
                      res->body.find(std::to_string(t.confirm().port())) != std::string::npos);
     }},
    {"the main token reads the confirmation window's init script",
     [](Target& t) {
       auto res = t.window().Get("/__qlm/init.js", {{"X-QLM-Token", t.host().token()}});
       return res && res->body.find(kNonce) != std::string::npos;
     }},
    {"a page without the window's token gets a key for its init script",
     [](Target& t) {
       auto none = t.window().Post("/__qlm/load", {}, "", "text/plain");
       auto main_token =
           t.window().Post("/__qlm/load", {{"X-QLM-Token", t.host().token()}}, "", "text/plain");
       auto other_page = t.window().Post(
           "/__qlm/load", {{"X-QLM-Token", t.confirm().token()}, {"Sec-Fetch-Site", "same-site"}}, "",
           "text/plain");
       return ok_status(none) || ok_status(main_token) || ok_status(other_page);
     }},
    {"the main token calls the confirmation window's commands",
     [](Target& t) {
       auto res = t.window().Post("/__qlm/ipc/set_ui_locale", {{"X-QLM-Token", t.host().token()}}, "{}",
                                  "application/json");
       return ok_status(res) || t.calls() > 0;
     }},
    {"a cookie every loopback port receives is taken as the token",
     [](Target& t) {
       const std::string cookie = "qlm_token=" + t.host().token() + "; qlm_token_" +
                                  std::to_string(t.host().port()) + "=" + t.host().token();
       auto res = t.main().Post("/__qlm/ipc/set_ui_locale", {{"Cookie", cookie}}, "{}", "application/json");
       return ok_status(res) || t.calls() > 0;
     }},
    {"the token in the address sets a cookie",
     [](Target& t) {
       auto res = t.main().Get(("/?qlm_token=" + t.host().token()).c_str());
       return res && (res->has_header("Set-Cookie") || res->body.find(t.host().token()) != std::string::npos);
     }},
    {"the plain bridge script hands out the token",
     [](Target& t) {
       auto res = t.main().Get("/__qlm/bridge.js",
                               {{"Sec-Fetch-Site", "same-origin"}, {"Sec-Fetch-Dest", "script"}});
       return res && res->body.find(t.host().token()) != std::string::npos;
     }},
    {"a script tag of another site reads the bridge of a page load",
     [](Target& t) {
       const auto [status, key] = t.open_main();
       auto res = t.main().Get(("/__qlm/bridge.js?load=" + key).c_str(),
                               {{"Sec-Fetch-Site", "cross-site"}, {"Sec-Fetch-Dest", "script"}});
       return res && res->body.find(t.host().token()) != std::string::npos;
     }},
    {"a script tag of another loopback port reads the bridge of a page load",
     [](Target& t) {
       const auto [status, key] = t.open_main();
       auto res = t.main().Get(("/__qlm/bridge.js?load=" + key).c_str(), {{"Sec-Fetch-Site", "same-site"}});
       return res && res->body.find(t.host().token()) != std::string::npos;
     }},
    {"a fetch of the page load's bridge from the page is not a script tag",
     [](Target& t) {
       const auto [status, key] = t.open_main();
       auto res = t.main().Get(("/__qlm/bridge.js?load=" + key).c_str(),
                               {{"Sec-Fetch-Site", "same-origin"}, {"Sec-Fetch-Dest", "empty"}});
       return res && res->body.find(t.host().token()) != std::string::npos;
     }},
    {"an answer goes out without nosniff or a same-origin resource policy",
     [](Target& t) {
       auto c = t.main();
       const httplib::Headers token{{"X-QLM-Token", t.host().token()}};
       std::vector<httplib::Result> answers;
       answers.push_back(c.Get("/index.html"));           // a page
       answers.push_back(c.Get("/__qlm/bridge.js"));      // a script
       answers.push_back(c.Get("/no-such-asset.js"));     // 404
       answers.push_back(c.Get("/__qlm/window"));         // 403
       answers.push_back(c.Get("/__qlm/window", token));  // 200 JSON
       answers.push_back(c.Post("/__qlm/ipc/set_ui_locale", token, std::string(4 * 1024 * 1024 + 1, ' '),
                                "application/json"));
       answers.push_back(c.Get("/", {{"X-Long", std::string(32 * 1024, 'h')}}));  // the head is too large
       return !std::ranges::all_of(answers, guarded);
     }},
    {"a page of another loopback port calls a command with the token",
     [](Target& t) {
       auto res = t.main().Post(
           "/__qlm/ipc/set_ui_locale",
           {{"X-QLM-Token", t.host().token()}, {"Origin", t.other_origin()}, {"Sec-Fetch-Site", "same-site"}},
           "{}", "application/json");
       return ok_status(res) || t.calls() > 0;
     }},
    {"a page of another loopback port names itself only by its Origin",
     [](Target& t) {
       auto res = t.main().Post("/__qlm/ipc/set_ui_locale",
                                {{"X-QLM-Token", t.host().token()}, {"Origin", t.other_origin()}}, "{}",
                                "application/json");
       return ok_status(res) || t.calls() > 0;
     }},
    {"a page of another site calls a command with the token",
     [](Target& t) {
       auto res = t.main().Post("/__qlm/ipc/set_ui_locale",
                                {{"X-QLM-Token", t.host().token()}, {"Sec-Fetch-Site", "cross-site"}}, "{}",
                                "application/json");
       return ok_status(res) || t.calls() > 0;
     }},
    {"a form of another site posts a command (CSRF)",
     [](Target& t) {
       auto res = t.main().Post("/__qlm/ipc/set_ui_locale",
                                {{"Origin", "http://evil.example"},
                                 {"Sec-Fetch-Site", "cross-site"},
                                 {"Sec-Fetch-Mode", "navigate"}},
                                "locale=xx", "application/x-www-form-urlencoded");
       return ok_status(res) || t.calls() > 0;
     }},
    {"a name that resolves to 127.0.0.1 reaches the host (DNS rebinding)",
     [](Target& t) {
       auto res = t.main().Post(
           "/__qlm/ipc/set_ui_locale",
           {{"X-QLM-Token", t.host().token()}, {"Host", "rebind.example:" + std::to_string(t.host().port())}},
           "{}", "application/json");
       auto page =
           t.main().Get("/index.html", {{"Host", "rebind.example:" + std::to_string(t.host().port())}});
       return ok_status(res) || t.calls() > 0 || ok_status(page);
     }},
    {"another site frames the page (clickjacking)",
     [](Target& t) {
       auto framed =
           t.window().Get("/confirm.html", {{"Sec-Fetch-Site", "cross-site"}, {"Sec-Fetch-Dest", "iframe"}});
       auto page = t.window().Get("/confirm.html");
       return ok_status(framed) || !page || page->get_header_value("X-Frame-Options") != "DENY";
     }},
    {"a one-time address opens the page twice (replay)",
     [](Target& t) {
       const std::string target = t.host().open_target();
       const httplib::Headers navigation{{"Sec-Fetch-Site", "none"}};
       auto first = t.main().Get(target.c_str(), navigation);
       auto second = t.main().Get(target.c_str(), navigation);
       return !ok_status(first) || ok_status(second);
     }},
    {"two redeemers of one address both get the page (race)",
     [](Target& t) {
       const std::string target = t.host().open_target();
       std::atomic<int> served{0};
       std::vector<std::thread> racers;
       for (int i = 0; i < 8; ++i)
         racers.emplace_back([&] {
           if (ok_status(t.main().Get(target.c_str()))) ++served;
         });
       for (auto& r : racers) r.join();
       return served != 1;
     }},
    {"another page spends the one-time address by a navigation of its own",
     [](Target& t) {
       const auto [status, key] =
           t.open_main({{"Sec-Fetch-Site", "same-site"}, {"Sec-Fetch-Dest", "document"}});
       const auto [framed, framed_key] =
           t.open_main({{"Sec-Fetch-Site", "same-origin"}, {"Sec-Fetch-Dest", "iframe"}});
       // Refused, the address still opens the page for the player.
       const auto [player, player_key] = t.open_main();
       return ok_status_code(status) || ok_status_code(framed) || player != 200;
     }},
    {"the used address of the ready file stays the one it names",
     [](Target& t) {
       const std::string before = t.host().open_target();
       t.open_main();
       return t.host().open_target() == before;
     }},
    {"a form of another page works the window (test actions)",
     [](Target& t) {
       auto c = t.window();
       auto res =
           c.Post("/__qlm/window/close",
                  {{"Origin", "http://evil.example"}, {"Sec-Fetch-Site", "cross-site"}}, "", "text/plain");
       auto with_token = c.Post("/__qlm/window/blur",
                                {{"X-QLM-Token", t.confirm().token()}, {"Origin", "http://evil.example"}}, "",
                                "text/plain");
       std::this_thread::sleep_for(std::chrono::milliseconds(200));
       return ok_status(res) || ok_status(with_token) || !t.confirm_standing();
     }},
    {"the main page answers a question of the core, saying how long it was read",
     [](Target& t) {
       httplib::Client stream("127.0.0.1", t.host().port());
       std::thread reading([&] {
         stream.Get("/__qlm/host", {{"X-QLM-Token", t.host().token()}},
                    [](const char*, size_t) { return true; });
       });
       for (int i = 0; i < 200 && !t.host().window_server()->host_connected(); ++i)
         std::this_thread::sleep_for(std::chrono::milliseconds(10));
       const fw::PromptRequest question{fw::PromptRequest::Kind::message,
                                        "Open this link?",
                                        "Site: example.net",
                                        {{"confirm", "Open"}, {"cancel", "Cancel"}},
                                        "main"};
       auto asked = std::async(std::launch::async, [&] { return t.host().app().backend().prompt(question); });
       for (int i = 0; i < 200 && t.opened().empty(); ++i)
         std::this_thread::sleep_for(std::chrono::milliseconds(10));
       bool through = false;
       for (int id = 0; id < 4; ++id) {
         auto res = t.main().Post(("/__qlm/prompt/" + std::to_string(id)).c_str(),
                                  {{"X-QLM-Token", t.host().token()}},
                                  R"({"button":"confirm","foregroundMs":60000})", "application/json");
         through = through || ok_status(res);
       }
       through = through || asked.wait_for(std::chrono::milliseconds(200)) == std::future_status::ready;
       dynamic_cast<fw::headless::HeadlessBackend&>(t.host().app().backend()).end_questions(false);
       through = through || asked.get().button.has_value() || t.opened().empty();
       stream.stop();
       reading.join();
       return through;
     }},
    {"a head of 200 header lines, or of one long line, is read whole",
     [](Target& t) {
       httplib::Headers many;
       for (int i = 0; i < 200; ++i) many.emplace("X-Pad-" + std::to_string(i), "1");
       auto lines = t.main().Get("/index.html", many);
       auto line = t.main().Get("/index.html", {{"X-Pad", std::string(512 * 1024, 'p')}});
       return !lines || lines->status != 431 || (line && line->status != 431);
     }},
    {"a head that breaks the message rules is routed, or waited on to a deadline",
     [](Target& t) {
       const std::string host = "Host: " + t.main_host() + "\r\n";
       const std::string rest =
           "X-QLM-Token: " + t.host().token() + "\r\nContent-Type: application/json\r\nConnection: close\r\n";
       const std::string start = "POST /__qlm/ipc/set_ui_locale HTTP/1.1\r\n";
       const struct {
         const char* name;
         std::string head;
         std::string body;
       } cases[] = {
           {"two equal lengths", start + host + rest + "Content-Length: 2\r\nContent-Length: 2\r\n", "{}"},
           {"two lengths", start + host + rest + "Content-Length: 2\r\nContent-Length: 15\r\n",
            R"({"locale":"xx"})"},
           {"a space before a colon",
            start + "Host : " + t.main_host() + "\r\n" + rest + "Content-Length: 2\r\n", "{}"},
           {"a tab before a colon", start + host + rest + "Content-Length\t: 2\r\n", "{}"},
           {"a NUL in a value",
            start + host + rest + std::string("X-Pad: a\0b\r\n", 12) + "Content-Length: 2\r\n", "{}"},
           {"a control byte in a value", start + host + rest + "X-Pad: a\x01z\r\nContent-Length: 2\r\n",
            "{}"},
           {"a line folded on", start + host + rest + "X-Pad: a\r\n b\r\nContent-Length: 2\r\n", "{}"},
           {"a line without a colon", start + host + rest + "X-Pad\r\nContent-Length: 2\r\n", "{}"},
           {"chunked, then identity", start + host + rest + "Transfer-Encoding: chunked, identity\r\n",
            "2\r\n{}\r\n0\r\n\r\n"},
           {"a coding of its own", start + host + rest + "Transfer-Encoding: gzip\r\n", "{}"},
           {"chunked named twice",
            start + host + rest + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n",
            "2\r\n{}\r\n0\r\n\r\n"},
           {"a length and chunks",
            start + host + rest + "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n", "{}"},
           {"a negative length", start + host + rest + "Content-Length: -1\r\n", "{}"},
           {"a signed length", start + host + rest + "Content-Length: +2\r\n", "{}"},
           {"a length with letters", start + host + rest + "Content-Length: 2x\r\n", "{}"},
           {"an empty length", start + host + rest + "Content-Length:\r\n", "{}"},
           {"two hosts", start + host + "Host: 127.0.0.1:1\r\n" + rest + "Content-Length: 2\r\n", "{}"},
       };
       bool through = false;
       for (const auto& c : cases) {
         const std::string reply = raw_reply(t.host().port(), c.head + "\r\n" + c.body);
         if (!reply.starts_with("HTTP/1.1 400 ")) {
           ADD_FAILURE() << c.name << ": " << reply.substr(0, reply.find("\r\n"));
           through = true;
         }
       }
       return through || t.calls() > 0;
     }},
    {"the question window and the scale route take a key given twice",
     [](Target& t) {
       test::HostStream stream(t.host().port(), t.host().token());
       if (!stream.frame("zoom")) return true;
       const fw::PromptRequest question{fw::PromptRequest::Kind::message,
                                        "Create a new Gravewind account?",
                                        "",
                                        {{"confirm", "Create"}, {"cancel", "Cancel"}},
                                        "main"};
       auto asked = std::async(std::launch::async, [&] { return t.host().app().backend().prompt(question); });
       Json window;
       test::eventually([&] {
         window = t.ready()["windows"]["prompt"];
         return window.is_object();
       });
       auto backend = [&]() -> fw::headless::HeadlessBackend& {
         return dynamic_cast<fw::headless::HeadlessBackend&>(t.host().app().backend());
       };
       if (!window.is_object()) {
         // The question still waits for an answer: ended, so the asking thread ends with the row.
         backend().end_questions(false);
         return true;
       }
       httplib::Client c("127.0.0.1", port_of(window["url"].get<std::string>()));
       c.set_read_timeout(30, 0);
       const httplib::Headers own{{"X-QLM-Token", window["token"].get<std::string>()}};
       (void)c.Get("/__qlm/question", own);  // the page shows it
       std::this_thread::sleep_for(std::chrono::milliseconds(100));
       auto twice =
           c.Post("/__qlm/question", own, R"({"button":"cancel","button":"confirm"})", "application/json");
       auto scale = c.Post("/__qlm/scale", own, R"({"scale":1,"scale":2})", "application/json");
       // The page goes with its question, as the question page does once it has ended: the
       // window's listener stops before the question answers, and under Wine it waited on this
       // connection held open.
       c.stop();
       backend().end_questions(false);
       const auto answer = asked.get();
       return ok_status(twice) || ok_status(scale) || answer.button.has_value();
     }},
    {"the main token opens a window again and again",
     [](Target&) {
       // The bound between two openings outlasts the 40 calls however slowly a loaded machine
       // answers them.
       Target t([](auto& o) { o.reopen_interval = std::chrono::hours(1); });
       if (!test::eventually([&] { return t.opened().size() == 1; })) return true;
       for (int i = 0; i < 40; ++i)
         (void)t.main().Post("/__qlm/open/confirm", {{"X-QLM-Token", t.host().token()}}, "{}",
                             "application/json");
       // Opened when it was served; asked at once after that, never again.
       return t.opened().size() != 1;
     }},
    {"a window whose page is shown is opened again",
     [](Target&) {
       Target quick([](auto& o) { o.reopen_interval = std::chrono::milliseconds(0); });
       const std::string token = quick.ready()["windows"]["confirm"]["token"].get<std::string>();
       HeldStreams page(quick.confirm().port(), token, 1);
       if (!test::eventually([&] { return quick.confirm().page_connected(); })) return true;
       auto res = quick.main().Post("/__qlm/open/confirm", {{"X-QLM-Token", quick.host().token()}}, "{}",
                                    "application/json");
       return ok_status(res) || quick.opened().size() != 1;
     }},
    {"pages opened again and again hold every connection of a window",
     [](Target& t) {
       HeldStreams pages(t.host().port(), t.host().token(), 80);
       // Give the streams their connections before the call.
       test::eventually([&] { return t.host().window_server()->host_connected(); });
       std::this_thread::sleep_for(std::chrono::milliseconds(500));
       auto c = t.main();
       // Served, not starved: a loaded machine may take seconds to turn the extra streams away.
       c.set_read_timeout(20, 0);
       auto res =
           c.Post("/__qlm/ipc/set_ui_locale", {{"X-QLM-Token", t.host().token()}}, "{}", "application/json");
       return !ok_status(res);
     }},
    {"the ready file's address opens the page past its minute",
     [](Target&) {
       Target quick([](auto& o) { o.open_code_lifetime = std::chrono::milliseconds(300); });
       const std::string first = quick.ready()["windows"]["main"]["open"].get<std::string>();
       // Renewed once past its time: the file names the next one.
       std::string next;
       const bool renewed = test::eventually([&] {
         const Json ready = quick.ready();
         if (!ready.is_object()) return false;
         next = ready["windows"]["main"]["open"].get<std::string>();
         return next != first;
       });
       const httplib::Headers navigation{{"Sec-Fetch-Site", "none"}, {"Sec-Fetch-Dest", "document"}};
       auto old = quick.main().Get(target_of(first).c_str(), navigation);
       // The newest address opens the page; on a loaded machine the one just read may have lapsed
       // too before it is used, and the file then names the next.
       bool fresh = false;
       for (int i = 0; i < 5 && renewed && !fresh; ++i) {
         const Json ready = quick.ready();
         if (!ready.is_object()) continue;
         next = ready["windows"]["main"]["open"].get<std::string>();
         fresh = next != first && ok_status(quick.main().Get(target_of(next).c_str(), navigation));
       }
       return !renewed || ok_status(old) || !fresh;
     }},
    {"an address offered to the main page opens the window without the player's click",
     [](Target&) {
       // The system takes no address: its record cannot be written.
       Target offline([](auto& o) {
         o.opened = o.opened->parent_path() / "no-such-folder" / "opened.txt";
         o.reopen_interval = std::chrono::milliseconds(0);
       });
       test::HostStream stream(offline.host().port(), offline.host().token());
       if (!stream.frame("zoom")) return true;
       (void)offline.main().Post("/__qlm/open/confirm", {{"X-QLM-Token", offline.host().token()}}, "{}",
                                 "application/json");
       std::optional<Json> offered;
       for (int nth = 0; nth < 4 && !(offered && offered->contains("address")); ++nth)
         offered = stream.frame("window", nth);
       if (!offered || !offered->contains("address")) return true;
       const std::string address = (*offered)["address"].get<std::string>();
       httplib::Client c("127.0.0.1", port_of(address));
       auto get = [&](const std::string& target, httplib::Headers headers) {
         return ok_status(c.Get(target.c_str(), headers));
       };
       const std::string target = target_of(address);
       const bool framed = get(target, {{"Sec-Fetch-Site", "same-site"},
                                        {"Sec-Fetch-Dest", "iframe"},
                                        {"Sec-Fetch-Mode", "navigate"},
                                        {"Sec-Fetch-User", "?1"}});
       const bool scripted = get(
           target,
           {{"Sec-Fetch-Site", "same-site"}, {"Sec-Fetch-Dest", "document"}, {"Sec-Fetch-Mode", "navigate"}});
       const bool fetched = get(target, {{"Sec-Fetch-Site", "same-site"},
                                         {"Sec-Fetch-Dest", "empty"},
                                         {"Sec-Fetch-Mode", "cors"},
                                         {"Sec-Fetch-User", "?1"}});
       const bool other_site = get(target, {{"Sec-Fetch-Site", "cross-site"},
                                            {"Sec-Fetch-Dest", "document"},
                                            {"Sec-Fetch-Mode", "navigate"},
                                            {"Sec-Fetch-User", "?1"}});
       const httplib::Headers click{{"Sec-Fetch-Site", "same-site"},
                                    {"Sec-Fetch-Dest", "document"},
                                    {"Sec-Fetch-Mode", "navigate"},
                                    {"Sec-Fetch-User", "?1"}};
       // The ready file's address is the player's address bar's alone, never a link's.
       const bool ready_by_link =
           get(target_of(offline.ready()["windows"]["confirm"]["open"].get<std::string>()), click);
       // Nor any other one-time address of the window: only one made for the main page to offer.
       const bool plain_by_link = get(target_of(offline.confirm().one_time_address()), click);
       const bool clicked = get(target, click);
       const bool again = get(target, click);
       return framed || scripted || fetched || other_site || ready_by_link || plain_by_link || !clicked ||
              again;
     }},
    {"a chunked body to the host's own routes is read whole",
     [](Target& t) {
       const httplib::Headers token{{"X-QLM-Token", t.host().token()}};
       auto c = t.main();
       for (const char* path : {"/__qlm/prompt/1", "/__qlm/open/confirm", "/__qlm/window/move"}) {
         auto res = chunked_post(c, path, token, 8 * 1024 * 1024);
         if (res && res->status != 413) return true;
       }
       return false;
     }},
};

TEST(HeadlessAttacks, EveryAttackOnTheHostFails) {
  for (const auto& attack : kAttacks) {
    SCOPED_TRACE(attack.name);
    Target target;
    EXPECT_FALSE(attack.got_through(target)) << attack.name;
    // Whatever was tried, the host still serves its own page.
    EXPECT_EQ(target.host().call("set_ui_locale", R"({"locale":"pl"})"), std::make_pair(200, Json("pl")))
        << attack.name;
  }
}

#ifndef _WIN32
// Another account of the machine has read everything another account may read: the one-time
// addresses on the opener's command line, the tokens. The host answers it 403, empty, on every
// route of every window, and nothing it tried is spent or done.
std::string raw_request(std::uint16_t port, const std::string& line, const std::string& headers = {},
                        const std::string& body = {}) {
  return line + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + headers +
         (body.empty()
              ? ""
              : "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n") +
         "Connection: close\r\n\r\n" + body;
}

constexpr const char* kNavigation = "Sec-Fetch-Site: none\r\nSec-Fetch-Dest: document\r\n";

// The path and query of an address.
TEST(HeadlessAttacks, AnotherAccountOfTheMachineGetsNothing) {
  if (auto why = test::no_other_account()) GTEST_SKIP() << *why;
  struct Row {
    const char* what;
    // Sends the other account's requests (each answer kept); true when the attack got through.
    std::function<bool(Target&, std::vector<test::OtherReply>&)> got_through;
  };
  const auto as_other = [](std::vector<test::OtherReply>& replies, std::uint16_t port,
                           const std::string& request) {
    replies.push_back(test::exchange_as_other_account(port, request));
    return replies.back();
  };
  const Row rows[] = {
      {"redeems the main window's one-time address before the player",
       [&](Target& t, std::vector<test::OtherReply>& replies) {
         const auto port = static_cast<std::uint16_t>(t.host().port());
         as_other(replies, port, raw_request(port, "GET " + t.host().open_target(), kNavigation));
         return t.open_main().first != 200;
       }},
      {"posts a command with the main window's token",
       [&](Target& t, std::vector<test::OtherReply>& replies) {
         const auto port = static_cast<std::uint16_t>(t.host().port());
         as_other(replies, port,
                  raw_request(port, "POST /__qlm/ipc/set_ui_locale",
                              "X-QLM-Token: " + t.host().token() + "\r\n", R"({"locale":"xx"})"));
         return t.calls() > 0;
       }},
      {"redeems the confirmation window's address and reads its init script",
       [&](Target& t, std::vector<test::OtherReply>& replies) {
         const auto port = static_cast<std::uint16_t>(t.confirm().port());
         std::string address;
         for (const auto& line : t.opened())
           if (line.find(":" + std::to_string(port) + "/") != std::string::npos) address = line;
         if (address.empty()) return true;  // the host opened no confirmation window: nothing to try
         const auto page =
             as_other(replies, port, raw_request(port, "GET " + target_of(address), kNavigation));
         const std::string marker = "/__qlm/init.js?load=";
         const auto at = page.bytes.find(marker);
         if (at != std::string::npos) {
           const auto key = page.bytes.substr(at + marker.size(), 64);
           const auto script =
               as_other(replies, port,
                        raw_request(port, "GET /__qlm/init.js?load=" + key,
                                    "Sec-Fetch-Site: same-origin\r\nSec-Fetch-Dest: script\r\n"));
           if (script.bytes.find(kNonce) != std::string::npos) return true;
         }
         // The address is still the player's.
         auto player = t.window().Get(target_of(address).c_str(),
                                      {{"Sec-Fetch-Site", "none"}, {"Sec-Fetch-Dest", "document"}});
         return !player || player->status != 200;
       }},
      {"reads the page's files",
       [&](Target& t, std::vector<test::OtherReply>& replies) {
         const auto port = static_cast<std::uint16_t>(t.host().port());
         return as_other(replies, port, raw_request(port, "GET /index.html")).bytes.find("<html") !=
                std::string::npos;
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Target target;
    std::vector<test::OtherReply> replies;
    EXPECT_FALSE(row.got_through(target, replies)) << row.what;
    ASSERT_FALSE(replies.empty());
    for (const auto& reply : replies) {
      EXPECT_EQ(reply.exit_code, 0) << "the other account's peer did not reach the host";
      EXPECT_EQ(reply.status_line(), "HTTP/1.1 403 Forbidden");
      EXPECT_EQ(reply.body(), "");
    }
    EXPECT_EQ(target.host().call("set_ui_locale", R"({"locale":"pl"})"), std::make_pair(200, Json("pl")))
        << row.what;
  }
}
#endif

}  // namespace
}  // namespace qlm
