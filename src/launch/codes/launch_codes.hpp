#pragma once
// The fixed vocabulary by which launch failures are named in log lines: a failure text is logged
// only as one of these codes, or as "out-of-scope" when it does not begin with one, so no detail,
// path or system message of a failure reaches a log through the play and start paths.
#include <array>
#include <string_view>

namespace qlm::launch {

inline constexpr std::string_view kOutOfScope = "out-of-scope";

// The 89 codes, in byte order of their texts.
extern const std::array<std::string_view, 89> kLaunchCodeTable;

// The code the text's first word (split at Unicode white space) equals, else "out-of-scope".
// Allocates nothing: the answer is one of the table's own texts.
std::string_view classify_launch_code(std::string_view text) noexcept;

// Whether the whole text is one of the codes (the core-error log mirrors these to the game
// session's log).
bool is_launch_code(std::string_view code) noexcept;

// The logged form of a refused pre-play step: five whole codes pass as they are (four of them are
// not in the table), everything else goes through classify_launch_code.
std::string_view before_play_refusal_code(std::string_view text) noexcept;

}  // namespace qlm::launch
