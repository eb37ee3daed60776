// A fixture of the coded-error check: callers that read a failure back out of its text.
#include <string>

#include "app/coded_error.hpp"

bool busy(const qlm::app::CodedError& e) { return e.text() == "CORE_REALM_PROMPT_BUSY"; }
bool launch(const qlm::app::CodedError& e) { return e.text().starts_with("CORE_LAUNCH_"); }
std::string cut(const std::string& text) { return text.substr(0, text.find(' ')); }
// A comment may name e.text() == "X" and text.substr(0, text.find(' ')).
bool fine(const qlm::app::CodedError& e) { return e.code() == "CORE_REALM_PROMPT_BUSY"; }
