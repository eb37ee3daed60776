// A fixture of the text-failure check: below the frame floor a text failure is in order.
#include <expected>
#include <string>

[[nodiscard]] std::expected<int, std::string> parse_number(std::string_view text);
