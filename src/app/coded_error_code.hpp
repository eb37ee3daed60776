#pragma once
// The code of a coded error text, without its details: what a caller compares or shows in place
// of cutting the text itself.
#include <string_view>

#include "app/coded_error.hpp"

namespace qlm::app {

inline std::string_view coded_error_code(std::string_view text) { return text.substr(0, text.find(' ')); }
inline std::string_view coded_error_code(const CodedError& error) { return coded_error_code(error.text); }

}  // namespace qlm::app
