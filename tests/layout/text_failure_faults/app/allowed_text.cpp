// A fixture of the text-failure check: an allowed file keeps its text failure.
#include <expected>
#include <string>

[[nodiscard]] std::expected<int, std::string> allowed_parse(const std::string& text);
