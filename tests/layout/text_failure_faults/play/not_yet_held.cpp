// A fixture of the text-failure check: a folder not yet held to the rule.
#include <expected>
#include <string>

[[nodiscard]] std::expected<int, std::string> later_converted();
