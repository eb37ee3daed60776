#pragma once
// Receives the solved captcha: the widget page posts the form fields token and state to
// POST /captcha/callback on the loopback listener.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/peer_account.hpp"
#include "qlmid/loopback/loopback_listener.hpp"

namespace qlm::qlmid {

struct CaptchaAborted {};
struct CaptchaTimedOut {};
struct CaptchaFailed {};  // the wait could not run (no time-out thread, a broken listener)
using CaptchaWaitResult = std::variant<std::string, CaptchaAborted, CaptchaTimedOut, CaptchaFailed>;

inline constexpr std::size_t captcha_head_limit = 16'384;
inline constexpr std::size_t captcha_body_limit = 7'168;
inline constexpr std::size_t captcha_token_limit = 2'048;

// Serves connections side by side until a post with the expected state and a well-formed token
// arrives, the wait is cancelled, or it times out. Other requests are refused and it keeps waiting;
// a connection of another account (`peer_account`) is answered 403 before it is read.
CaptchaWaitResult serve_captcha_callback(
    LoopbackListener& listener, std::string_view expected_state, std::chrono::milliseconds wait,
    std::string_view ui_locale, platform::PeerAccountCheck peer_account = &platform::loopback_peer_account);

// application/x-www-form-urlencoded pairs. `strict`: none when a percent escape is malformed;
// `kept`: such an escape stays as it stands, as the URL standard reads forms.
enum class FormEscapes { strict, kept };
std::optional<std::vector<std::pair<std::string, std::string>>> decode_form(
    std::string_view body, FormEscapes escapes = FormEscapes::strict);
// One value, form-encoded (space as "+", unreserved kept).
std::string form_encode(std::string_view value);

}  // namespace qlm::qlmid
