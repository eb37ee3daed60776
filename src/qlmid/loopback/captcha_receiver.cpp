/*
 * Waits on a loopback listener for one form post that carries the expected state and a token, and
 * returns that token or the reason the wait ended. Each connection is read in two phases, head
 * then body, because the body's size is known from the parsed head; judge then turns both into a
 * token or a refusing status. Connections run side by side and share the listener's wait state,
 * and the one that moves it to Done stores its token. The form decoder and encoder at the end also
 * serve other callers.
 */
#include "qlmid/loopback/captcha_receiver.hpp"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include "platform/url.hpp"
#include "qlmid/loopback/callback_connections.hpp"
#include "qlmid/loopback/callback_pages.hpp"
#include "qlmid/loopback/request_reading.hpp"

namespace qlm::qlmid {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// Changes ASCII letters alone, so the result does not depend on the process locale, which header
// names and media types must not.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Owns its strings instead of viewing the receive buffer, since that buffer can grow and move
// while the body is read after parsing.
struct Head {
  std::string method;
  std::string target;
  // Once set it stays set. The body is then not read, and judge refuses the post before it looks
  // at the body.
  bool bad = false;
  std::size_t content_length = 0;
  std::optional<std::string> content_type;
};

// Expects the bytes before the blank line. Absent pieces of the request line stay empty for judge
// to refuse, and pieces after the second are ignored.
Head parse_head(std::string_view head) {
  Head parsed;
  auto line_end = head.find("\r\n");
  std::string_view request_line = head.substr(0, line_end);
  std::vector<std::string_view> pieces;
  for (std::size_t i = 0; i < request_line.size();) {
    while (i < request_line.size() && is_space(request_line[i])) ++i;
    std::size_t start = i;
    while (i < request_line.size() && !is_space(request_line[i])) ++i;
    if (i > start) pieces.push_back(request_line.substr(start, i - start));
  }
  if (pieces.size() >= 1) parsed.method = pieces[0];
  if (pieces.size() >= 2) parsed.target = pieces[1];

  bool seen_length = false;
  std::string_view rest = line_end == std::string_view::npos ? std::string_view{} : head.substr(line_end + 2);
  while (!rest.empty()) {
    auto end = rest.find("\r\n");
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 2);
    auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    auto name = lower(trim(line.substr(0, colon)));
    auto value = trim(line.substr(colon + 1));
    if (name == "content-length") {
      // Five digits at most keep the number small, 99999 at the highest, before it is compared
      // with the limit: "7168" passes, "7169" and "+5" do not. For a value with other characters
      // the loop below yields a meaningless number, which `digits` discards.
      bool digits = !value.empty() && value.size() <= 5 &&
                    std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
      std::size_t number = 0;
      for (char c : value) number = number * 10 + static_cast<std::size_t>(c - '0');
      // A second length is refused even if it equals the first, so there is one answer to where
      // the body ends.
      if (seen_length || !digits || number > captcha_body_limit)
        parsed.bad = true;
      else
        parsed.content_length = number;
      seen_length = true;
    } else if (name == "transfer-encoding") {
      // The body is measured by Content-Length and no chunks are decoded here, so a transfer
      // coding cannot be read.
      parsed.bad = true;
    } else if (name == "content-type") {
      if (parsed.content_type) parsed.bad = true;
      parsed.content_type = std::string(value);
    }
  }
  return parsed;
}

// Accepts visible ASCII without the space. With each byte percent-escaped, a token of 2,048 bytes
// takes 6,144 of the 7,168 body bytes and leaves 1,024 for the field names and the state.
bool well_formed_token(std::string_view token) {
  if (token.empty() || token.size() > captcha_token_limit) return false;
  return std::all_of(token.begin(), token.end(), [](char c) {
    auto b = static_cast<unsigned char>(c);
    return b >= 0x21 && b <= 0x7E;
  });
}

struct Refusal {
  std::string_view status;
};

// The token of an acceptable post, or the status that refuses it.
std::variant<std::string, Refusal> judge(const Head& head, std::string_view body,
                                         std::string_view expected_state) {
  constexpr Refusal bad{"400 Bad Request"};
  if (head.method.empty() || head.target.empty() || head.target.front() != '/') return bad;
  auto url = platform::parse_url("http://127.0.0.1" + head.target);
  if (!url) return bad;
  // The path is judged before the method and `bad`, so a malformed request for another path gets
  // 404, not 400.
  if (url->path != "/captcha/callback") return Refusal{"404 Not Found"};
  if (head.method != "POST" || url->query || head.bad || !head.content_type) return bad;
  // Parameters are dropped: "application/x-www-form-urlencoded; charset=UTF-8" is compared up to
  // the semicolon. Without one, find gives npos and substr keeps the whole value.
  auto media = lower(trim(std::string_view(*head.content_type).substr(0, head.content_type->find(';'))));
  if (media != "application/x-www-form-urlencoded") return bad;
  auto pairs = decode_form(body);
  if (!pairs) return bad;
  std::optional<std::string> token, state;
  for (auto& [name, value] : *pairs) {
    // The form is closed: an unknown field refuses the post, and so does a repeated one below,
    // rather than letting the first or last value win.
    if (name != "token" && name != "state") return bad;
    auto& slot = name == "token" ? token : state;
    if (slot) return bad;
    slot = std::move(value);
  }
  if (!state || !same_secret(*state, expected_state)) return bad;
  if (!token || !well_formed_token(*token)) return bad;
  return std::move(*token);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> form_decode_one(std::string_view text, FormEscapes escapes) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%') {
      // Both digits must lie inside the text. "%2B" gives 2 * 16 + 11 = 43, a plus sign, which is
      // not read again as a space. With `kept`, "%4G" puts out the percent sign, and the next
      // rounds copy "4" and "G".
      const bool whole = i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0;
      if (!whole && escapes == FormEscapes::strict) return std::nullopt;
      if (!whole) {
        out += '%';
        continue;
      }
      int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

// Splits before decoding, so an escaped "&" or "=" stays part of its value. "a=1&&b" gives (a, 1)
// and (b, empty), and "a=b=c" gives (a, b=c). An empty body is an empty list, not a failure.
std::optional<std::vector<std::pair<std::string, std::string>>> decode_form(std::string_view body,
                                                                            FormEscapes escapes) {
  std::vector<std::pair<std::string, std::string>> pairs;
  while (!body.empty()) {
    auto amp = body.find('&');
    auto piece = body.substr(0, amp);
    body = amp == std::string_view::npos ? std::string_view{} : body.substr(amp + 1);
    if (piece.empty()) continue;
    auto eq = piece.find('=');
    auto name = form_decode_one(piece.substr(0, eq), escapes);
    auto value =
        form_decode_one(eq == std::string_view::npos ? std::string_view{} : piece.substr(eq + 1), escapes);
    if (!name || !value) return std::nullopt;
    pairs.emplace_back(std::move(*name), std::move(*value));
  }
  return pairs;
}

std::string form_encode(std::string_view value) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : value) {
    // Needs the unsigned value: where char is signed, a byte such as 0xC3 would be negative and
    // index outside `hex`. As it is, 0xC3 becomes "%C3".
    auto b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
        b == '_' || b == '*') {
      out += c;
    } else if (b == ' ') {
      out += '+';
    } else {
      out += '%';
      out += hex[b >> 4];
      out += hex[b & 15];
    }
  }
  return out;
}

CaptchaWaitResult serve_captcha_callback(LoopbackListener& listener, std::string_view expected_state,
                                         std::chrono::milliseconds wait, std::string_view ui_locale,
                                         platform::PeerAccountCheck peer_account) {
  const auto& state = *listener.wait_state();
  // The timer starts before the first accept, since a wait without one might have no end.
  if (!start_listener_timeout_thread(listener.wait_state(), listener.port(), wait)) {
    listener.wait_state()->leave_waiting(WaitOutcome::Cancelled);
    listener.close();
    return CaptchaFailed{};
  }
  // Set only by the one connection that ended the wait.
  std::optional<std::string> solved;
  // Captures locals by reference, which works because serve_connections returns after every
  // connection's thread has ended.
  const auto serve = [&](platform::SocketHandle fd, Deadline deadline) {
    std::string bytes;
    bool headed = read_phase(fd, bytes, captcha_head_limit, deadline, state, [](const std::string& b) {
      return b.size() >= 4 && b.find("\r\n\r\n") != std::string::npos;
    });
    // Without a complete head there is no answer; the connection is just closed by the caller.
    if (!headed) return;
    auto head_end = bytes.find("\r\n\r\n");
    Head head = parse_head(std::string_view(bytes).substr(0, head_end));
    std::string_view body;
    if (!head.bad) {
      auto need = head_end + 4 + head.content_length;
      bool bodied = read_phase(fd, bytes, need, deadline, state,
                               [need](const std::string& b) { return b.size() >= need; });
      if (!bodied) return;
      // Taken after the last read, as a view made earlier could point into a buffer that has
      // moved. Bytes beyond the stated length are left out.
      body = std::string_view(bytes).substr(head_end + 4, head.content_length);
    }
    auto verdict = judge(head, body, expected_state);
    if (auto* refusal = std::get_if<Refusal>(&verdict)) {
      write_http_page(fd, refusal->status, {}, deadline);
      return;
    }
    // A valid token can still lose to a cancel, the time-out or another connection. The loser
    // answers 400, so its tab does not report a success that nobody receives.
    if (!listener.wait_state()->leave_waiting(WaitOutcome::Done)) {
      write_http_page(fd, "400 Bad Request", {}, deadline);
      return;
    }
    auto language = page_language(ui_locale);
    auto title = escape_html(page_text(captcha_page_texts(), language, "captcha.page.loopback.done.title"));
    auto text = escape_html(page_text(captcha_page_texts(), language, "captcha.page.loopback.done.body"));
    write_http_page(fd, "200 OK", render_callback_page(language, title, text), deadline);
    solved = std::move(std::get<std::string>(verdict));
  };
  const WaitEnd end = serve_connections(listener, serve, peer_account);
  listener.close();
  // The token comes first. `broken` is tested before the state because a broken listener is also
  // marked Cancelled and would otherwise be reported as aborted.
  if (solved) return std::move(*solved);
  if (end == WaitEnd::broken) return CaptchaFailed{};
  if (state.load() == WaitOutcome::TimedOut) return CaptchaTimedOut{};
  return CaptchaAborted{};
}

}  // namespace qlm::qlmid
