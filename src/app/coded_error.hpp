#pragma once
// Coded errors: a stable upper snake-case code and the details that are safe to show. As text (at
// a command's reply and in a log line): the code alone, or followed by one space and a compact
// JSON object of those details. The one formatter every subsystem uses.
#include <cerrno>
#include <concepts>
#include <exception>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace qlm::app {

struct Detail {
  std::string key;
  std::string value;
  friend bool operator==(const Detail&, const Detail&) = default;
};
using Details = std::vector<Detail>;

// The failure a command answers: its code and its details, made text only where it leaves the
// core (the command's reply, a log line). Only the details that may reach the interface are
// kept, ordered by key bytes, the last value of a key winning, so two failures that read the same
// compare equal.
class CodedError {
 public:
  explicit CodedError(std::string_view code, const Details& details = {});

  [[nodiscard]] std::string_view code() const { return code_; }
  [[nodiscard]] const Details& details() const { return details_; }
  // "CODE" or "CODE {json details}".
  [[nodiscard]] std::string text() const;

  friend bool operator==(const CodedError&, const CodedError&) = default;

 private:
  std::string code_;
  Details details_;
};

// Whether a detail value may reach the interface (1..64 safe characters, no OS error text,
// nothing that looks like a drive path).
bool detail_value_allowed(std::string_view value);

// The text of CodedError(code, details), for a failure that crosses a layer still typed as text.
std::string format_coded_error(std::string_view code, const Details& details = {});

// Writes "core error CODE: \"detail\"" to launcher.log (and to the game session log for launch
// codes) and echoes it to standard error. Never fails.
void log_core_error(std::string_view code, std::string_view detail);

// The display text of an underlying error: text as itself, an error number as its digits,
// an error_code as the system's message with "(os error N)", anything else by its message()
// (or message member, or what()).
inline std::string error_display_text(std::string_view text) { return std::string(text); }
inline std::string error_display_text(const std::string& text) { return text; }
inline std::string error_display_text(const char* text) { return text; }
inline std::string error_display_text(int error_number) { return std::to_string(error_number); }
std::string error_display_text(const std::error_code& ec);
template <typename E>
requires requires(const E& e) {
  { e.message() } -> std::convertible_to<std::string>;
} &&(!std::same_as<E, std::error_code>)std::string error_display_text(const E& e) {
  return std::string(e.message());
}

template <typename E>
requires std::derived_from<E, std::exception> std::string error_display_text(const E& e) { return e.what(); }
template <typename E>
requires requires(const E& e) {
  { e.message } -> std::convertible_to<std::string>;
}
std::string error_display_text(const E& e) { return std::string(e.message); }

// Logs the underlying error's text and answers the coded error without it.
template <typename E>
CodedError core_error_with_detail(std::string_view code, const Details& details, const E& error) {
  log_core_error(code, error_display_text(error));
  return CodedError(code, details);
}

}  // namespace qlm::app
