/*
 * Waits on a loopback listener for the browser's OAuth redirect and returns its code, the
 * provider's error, or why no answer came. Each connection's request is read up to the blank line
 * or a size limit, and judge decides from the request line alone. A refusal leaves the wait
 * running; a code, an error or a malformed query with the right state ends it. Connections run
 * side by side, and the one that moves the shared wait state to Done stores the outcome, which is
 * read after all of them have ended.
 */
#include "qlmid/loopback/oauth_receiver.hpp"

#include <cerrno>
#include <optional>

#include "platform/url.hpp"
#include "qlmid/account_error.hpp"
#include "qlmid/loopback/callback_connections.hpp"
#include "qlmid/loopback/callback_pages.hpp"
#include "qlmid/loopback/captcha_receiver.hpp"
#include "qlmid/loopback/request_reading.hpp"
#include "qlmid/token_shape.hpp"

namespace qlm::qlmid {
namespace {

// A longer request is judged by what has arrived once this size is reached, as the headers are not
// needed.
constexpr std::size_t request_limit = 4'096;
constexpr std::size_t oauth_read_chunk = 1'024;

// Invalid UTF-8 sequences become U+FFFD, so the request line is read as text.
std::string lossy_utf8(std::string_view in) {
  std::string out;
  std::size_t i = 0;
  while (i < in.size()) {
    auto b = static_cast<unsigned char>(in[i]);
    // The lead byte gives the length: 0xC3 >> 5 is 6, so two bytes. A continuation byte such as
    // 0x80 fits no pattern and gets 0.
    std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    bool ok = len > 0 && i + len <= in.size();
    for (std::size_t k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(in[i + k]) >> 6) == 0x2;
    // 0xC0 and 0xC1 could only start two-byte forms of characters below 0x80, which have a
    // one-byte form.
    if (ok && len > 1 && b < 0xC2) ok = false;
    if (ok) {
      out.append(in.substr(i, len));
      i += len;
    } else {
      out.append("\xEF\xBF\xBD");
      // Moves on by one byte, not by the expected length, so a valid character right after a
      // broken lead byte is kept.
      ++i;
    }
  }
  return out;
}

struct Refused {
  const char* status;
};
// The right state in a query that does not decode: the page is refused and the flow ends.
struct Malformed {
  OAuthProviderError error;
};
using Verdict = std::variant<Refused, OAuthCode, OAuthProviderError, Malformed>;

// Checks run from the general to the specific, and the state comes before anything that can end
// the flow: a request without it gets Refused, whatever else it carries. The pieces below are
// views into `text`, which must live as long as they do.
Verdict judge(std::string_view raw, std::string_view expected_state) {
  const std::string text = lossy_utf8(raw);
  std::string_view line(text);
  if (auto end = line.find("\r\n"); end != std::string_view::npos) line = line.substr(0, end);
  // Each call cuts the next word off the front of `line`, so the order of the two calls matters:
  // method, then target.
  auto next_piece = [&line]() -> std::optional<std::string_view> {
    auto start = line.find_first_not_of(" \t\r\n\f\v");
    if (start == std::string_view::npos) return std::nullopt;
    line.remove_prefix(start);
    auto stop = line.find_first_of(" \t\r\n\f\v");
    auto piece = line.substr(0, stop);
    line.remove_prefix(stop == std::string_view::npos ? line.size() : stop);
    return piece;
  };
  auto method = next_piece();
  auto target = next_piece();
  if (!method || !target || !target->starts_with('/')) return Refused{"400 Bad Request"};
  auto url = platform::parse_url("http://127.0.0.1" + std::string(*target));
  if (!url) return Refused{"400 Bad Request"};
  if (url->path != "/oauth/callback") return Refused{"404 Not Found"};
  if (*method != "GET") return Refused{"400 Bad Request"};
  std::optional<std::string> code, state, error;
  bool malformed = false;
  if (url->query) {
    auto pairs = decode_form(*url->query);
    if (!pairs) {
      // Read as the URL standard reads forms, to learn whether the callback is this flow's own.
      malformed = true;
      pairs = decode_form(*url->query, FormEscapes::kept);
    }
    if (!pairs) return Refused{"400 Bad Request"};
    for (auto& [name, value] : *pairs) {
      std::optional<std::string>* slot = name == "code"    ? &code
                                         : name == "state" ? &state
                                         : name == "error" ? &error
                                                           : nullptr;
      // Other parameters are ignored, since a provider may add its own, but a repeated code, state
      // or error is refused.
      if (!slot) continue;
      if (*slot) return Refused{"400 Bad Request"};
      *slot = std::move(value);
    }
  }
  if (!state || !same_secret(*state, expected_state)) return Refused{"400 Bad Request"};
  if (malformed) return Malformed{OAuthProviderError{sanitize_error_code(error.value_or(""))}};
  // Equal means both or neither are present, and neither case is a usable answer.
  if (code.has_value() == error.has_value()) return Refused{"400 Bad Request"};
  if (error) return OAuthProviderError{sanitize_error_code(*error)};
  if (!is_prefixed_token(*code, token_prefix::oauth_code)) return Refused{"400 Bad Request"};
  return OAuthCode{std::move(*code)};
}

}  // namespace

// Blocks until the wait ends. `start_timeout` has to arrange for the wait state to leave Waiting
// after `wait`, as nothing in this function measures the total time.
LoopbackOutcome serve_oauth_loopback(LoopbackListener& listener, std::string_view expected_state,
                                     std::chrono::milliseconds wait, std::string_view ui_locale,
                                     TimeoutStarter start_timeout, platform::PeerAccountCheck peer_account) {
  const auto& state = *listener.wait_state();
  if (!start_timeout(listener.wait_state(), listener.port(), wait)) {
    // Without its time-out the wait could last for ever: end it now, as a fault of the launcher.
    listener.wait_state()->leave_waiting(WaitOutcome::Cancelled);
    listener.close();
    return OAuthFailed{};
  }
  // Set only by the one connection that ended the wait.
  std::optional<LoopbackOutcome> outcome;
  const auto serve = [&](platform::SocketHandle fd, Deadline deadline) {
    std::string bytes;
    bool read = read_phase(
        fd, bytes, request_limit, deadline, state,
        [](const std::string& b) {
          return b.size() >= request_limit || b.find("\r\n\r\n") != std::string::npos;
        },
        oauth_read_chunk);
    if (!read) {
      // A peer that ended the stream after sending something is handled with what arrived.
      char probe;
      // Zero from the receive means the peer closed its sending side, unlike a stall or an error.
      // The request line may be complete even though the blank line never came.
      const bool peer_ended =
          !bytes.empty() && state.load() == WaitOutcome::Waiting && platform::receive_now(fd, probe) == 0;
      if (!peer_ended) return;
    }
    auto verdict = judge(bytes, expected_state);
    if (auto* refused = std::get_if<Refused>(&verdict)) {
      write_http_page(fd, refused->status, {}, deadline);
      return;
    }
    if (auto* malformed = std::get_if<Malformed>(&verdict)) {
      // The page is a 400 either way, but the outcome is stored just by the connection that won
      // the change to Done.
      if (listener.wait_state()->leave_waiting(WaitOutcome::Done)) outcome = std::move(malformed->error);
      write_http_page(fd, "400 Bad Request", {}, deadline);
      return;
    }
    // Decides the race with a cancel, the time-out and other connections before a page is written,
    // so at most one tab is told that the sign-in went through.
    if (!listener.wait_state()->leave_waiting(WaitOutcome::Done)) {
      write_http_page(fd, "400 Bad Request", {}, deadline);
      return;
    }
    // A provider error is also answered 200, with the "failed" texts: the callback itself was
    // received and the flow is over.
    const bool done = std::holds_alternative<OAuthCode>(verdict);
    const auto language = page_language(ui_locale);
    const std::string key = std::string("oauth.page.loopback.") + (done ? "done" : "failed");
    auto title = escape_html(page_text(oauth_page_texts(), language, key + ".title"));
    auto text = escape_html(page_text(oauth_page_texts(), language, key + ".body"));
    write_http_page(fd, "200 OK", render_callback_page(language, title, text), deadline);
    if (done)
      outcome = std::get<OAuthCode>(std::move(verdict));
    else
      outcome = std::get<OAuthProviderError>(std::move(verdict));
  };
  (void)serve_connections(listener, serve, peer_account);
  listener.close();
  // The stored outcome goes first; without one the state tells why. A broken listener was marked
  // Cancelled and so ends as OAuthAborted here.
  if (outcome) return std::move(*outcome);
  if (state.load() == WaitOutcome::TimedOut) return OAuthTimedOut{};
  return OAuthAborted{};
}

}  // namespace qlm::qlmid
