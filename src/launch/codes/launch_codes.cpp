/*
 * Reduces failure text to a fixed set of codes by comparing it with constant tables. The caller's
 * text is only read: a returned code is a view of a string literal, so it outlives that text and
 * carries none of its details. Refused pre-play steps try a few whole-text codes first and then
 * fall back to the first-word lookup.
 */
#include "launch/codes/launch_codes.hpp"

#include <algorithm>
#include <cstdint>

namespace qlm::launch {

// The size is part of the type, here and in the header, so a code added or removed must change
// both. Too many entries do not compile, but too few leave empty views at the end, and
// is_launch_code would then accept an empty text. The lookups scan linearly and do not depend on
// the order.
const std::array<std::string_view, 89> kLaunchCodeTable{
    "CORE_GUARD_BINDINGS",
    "CORE_GUARD_COMMIT_STATE",
    "CORE_GUARD_CREATE_STORAGE",
    "CORE_GUARD_ENCODE_STATE",
    "CORE_GUARD_ENVELOPE",
    "CORE_GUARD_EPHEMERAL_KEY",
    "CORE_GUARD_EXPIRES_AT",
    "CORE_GUARD_EXPIRY_ORDER",
    "CORE_GUARD_FUTURE",
    "CORE_GUARD_HEARTBEAT_PUBLISH",
    "CORE_GUARD_HEARTBEAT_REJECTED",
    "CORE_GUARD_IDENTITY",
    "CORE_GUARD_INVALID_RECORD",
    "CORE_GUARD_ISSUED_AT",
    "CORE_GUARD_LAUNCHER_EXE",
    "CORE_GUARD_LIFETIME",
    "CORE_GUARD_MANIFEST_ENCODING",
    "CORE_GUARD_MANIFEST_SIZE",
    "CORE_GUARD_MODULES",
    "CORE_GUARD_NOT_CONFIGURED",
    "CORE_GUARD_OPEN_PROCESS",
    "CORE_GUARD_PAYLOAD",
    "CORE_GUARD_PROCESS_CHANGED",
    "CORE_GUARD_PROCESS_TIMES",
    "CORE_GUARD_PUBLIC_KEY",
    "CORE_GUARD_PUBLIC_KEY_SIZE",
    "CORE_GUARD_RESOLVE_STORAGE",
    "CORE_GUARD_RESPONSE_MALFORMED",
    "CORE_GUARD_ROLE",
    "CORE_GUARD_ROLLBACK",
    "CORE_GUARD_RUNTIME_MISMATCH",
    "CORE_GUARD_SESSION_CHANGED",
    "CORE_GUARD_SESSION_CLEARED",
    "CORE_GUARD_SIGNATURE",
    "CORE_GUARD_SIGNATURE_FAILED",
    "CORE_GUARD_SIGNATURE_SIZE",
    "CORE_GUARD_STAGE_STATE",
    "CORE_GUARD_UNKNOWN_KEY",
    "CORE_GUARD_UNSAFE_PATH",
    "CORE_GUARD_VERDICT",
    "CORE_LAUNCH_ACCESS_CHANGED",
    "CORE_LAUNCH_ALREADY_PREPARING",
    "CORE_LAUNCH_ALREADY_RUNNING",
    "CORE_LAUNCH_COULDNT_REACH_GAME_SERVER",
    "CORE_LAUNCH_DIAGNOSTICS_POLICY",
    "CORE_LAUNCH_EXITED_IMMEDIATELY",
    "CORE_LAUNCH_GAME_SESSION",
    "CORE_LAUNCH_GUARD_ARTIFACT_FAILED",
    "CORE_LAUNCH_GUARD_ARTIFACT_MISSING",
    "CORE_LAUNCH_GUARD_LOCATE_FIRST",
    "CORE_LAUNCH_GUARD_MANIFEST_EXPIRED",
    "CORE_LAUNCH_GUARD_MANIFEST_FETCH",
    "CORE_LAUNCH_GUARD_NOT_ACTIVE",
    "CORE_LAUNCH_GUARD_NO_SIGNED",
    "CORE_LAUNCH_GUARD_REJECTED",
    "CORE_LAUNCH_GUARD_START",
    "CORE_LAUNCH_GUARD_UNAVAILABLE",
    "CORE_LAUNCH_INSTALL_MISSING_LOCATE",
    "CORE_LAUNCH_INVALID_ADDRESS",
    "CORE_LAUNCH_INVALID_BUILD",
    "CORE_LAUNCH_INVALID_CHANNEL",
    "CORE_LAUNCH_INVALID_INSTALL_PATH",
    "CORE_LAUNCH_INVALID_LAUNCH",
    "CORE_LAUNCH_INVALID_PROFILE",
    "CORE_LAUNCH_INVALID_RELEASE",
    "CORE_LAUNCH_LAUNCHER_CLOSING",
    "CORE_LAUNCH_LOG_FOLDER",
    "CORE_LAUNCH_NO_CHANNEL_RELEASE",
    "CORE_LAUNCH_NO_RUNTIME_RELEASE",
    "CORE_LAUNCH_PROCESS_CHECK",
    "CORE_LAUNCH_READ_BUILD",
    "CORE_LAUNCH_READ_RELEASE",
    "CORE_LAUNCH_RESUME_FAILED",
    "CORE_LAUNCH_SECURE_LAUNCH_TASK",
    "CORE_LAUNCH_SESSION_LOG_FOLDER",
    "CORE_LAUNCH_SETTINGS_FAILED",
    "CORE_LAUNCH_START_FAILED",
    "CORE_LAUNCH_STATUS_TASK",
    "CORE_LAUNCH_UPDATE_INSTALLING",
    "CORE_PROTECT_BIND",
    "CORE_PROTECT_CONFIGURE",
    "CORE_PROTECT_CREATE_JOB",
    "CORE_PROTECT_INITIAL_THREAD",
    "CORE_PROTECT_INVALID_GAME",
    "CORE_PROTECT_INVALID_RESUME",
    "CORE_PROTECT_OPEN_THREAD",
    "CORE_PROTECT_RESUME",
    "CORE_PROTECT_TERMINATE",
    "CORE_PROTECT_THREADS",
};

namespace {

// The length of the UTF-8 sequence at `i` that is a White_Space character, or 0.
std::size_t space_length(std::string_view s, std::size_t i) noexcept {
  // `char` may be signed, in which case a byte such as 0xC2 would be negative and match none of
  // the constants below. `i` must be inside the text.
  const auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  const std::uint8_t c = b(i);
  if (c == 0x09 || c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x20) return 1;
  // Tested before the three-byte bound below, so that U+0085 or U+00A0 is still found when it ends
  // the text.
  if (c == 0xC2 && i + 1 < s.size() && (b(i + 1) == 0x85 || b(i + 1) == 0xA0)) return 2;
  // A sequence cut off by the end of the text is not a space and stays part of the word.
  if (i + 2 >= s.size()) return 0;
  const std::uint8_t c1 = b(i + 1), c2 = b(i + 2);
  if (c == 0xE1 && c1 == 0x9A && c2 == 0x80) return 3;  // U+1680
  // These are U+2000 to U+200A, U+2028, U+2029 and U+202F.
  if (c == 0xE2 && c1 == 0x80 && ((c2 >= 0x80 && c2 <= 0x8A) || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF))
    return 3;
  if (c == 0xE2 && c1 == 0x81 && c2 == 0x9F) return 3;  // U+205F
  if (c == 0xE3 && c1 == 0x80 && c2 == 0x80) return 3;  // U+3000
  return 0;
}

}  // namespace

std::string_view classify_launch_code(std::string_view text) noexcept {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t n = space_length(text, i);
    if (n == 0) break;
    i += n;
  }
  // Stepping by single bytes cannot match inside a character: a multi-byte space starts with 0xC2
  // or 0xE1 to 0xE3, while UTF-8 continuation bytes are 0x80 to 0xBF. For " CORE_PROTECT_BIND
  // error 5", `i` is 1 and `end` stops at 18.
  std::size_t end = i;
  while (end < text.size() && space_length(text, end) == 0) ++end;
  const std::string_view word = text.substr(i, end - i);
  if (word.empty()) return kOutOfScope;
  // The word must match in full, so "CORE_PROTECT_BIND:" with its colon is out of scope. The
  // table's view is returned because `word` points into the caller's text.
  for (std::string_view code : kLaunchCodeTable)
    if (code == word) return code;
  return kOutOfScope;
}

bool is_launch_code(std::string_view code) noexcept {
  // Nothing is trimmed here: a code with a leading space fails, though classify_launch_code would
  // accept it.
  return std::find(kLaunchCodeTable.begin(), kLaunchCodeTable.end(), code) != kLaunchCodeTable.end();
}

std::string_view before_play_refusal_code(std::string_view text) noexcept {
  static constexpr std::array<std::string_view, 5> kWhole{
      "CORE_GAME_UPDATING", "CORE_GAME_UPDATE_FAILED", "CORE_GAME_DLSS_UNAVAILABLE",
      "CORE_LAUNCH_ALREADY_RUNNING", "CORE_GAME_GRAVEWIND_FOLDER_UNSAFE"};
  // These must equal the entire text. "CORE_GAME_UPDATING now" falls through and becomes
  // out-of-scope, while "CORE_LAUNCH_ALREADY_RUNNING now" still gives its code, since that one is
  // also in the table.
  for (std::string_view code : kWhole)
    if (code == text) return code;
  return classify_launch_code(text);
}

}  // namespace qlm::launch
