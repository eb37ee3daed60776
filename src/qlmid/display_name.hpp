#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qlm::qlmid {

// None when the name is acceptable, else the reason: "length" (over 64 characters as given, or
// not 3 to 20 after NFKC), "characters" (not a letter, number, space, "-", "." or "_"), or
// "separators" (two in a row, or one at either end).
std::optional<std::string> validate_display_name(std::string_view name);

// The result of an availability check; the reason is "taken", "reserved" or "invalid".
struct DisplayNameAvailability {
  bool available = false;
  std::optional<std::string> reason;
};

}  // namespace qlm::qlmid
