// A fixture of the text-failure check: a command's step typed as text.
#include <expected>
#include <string>

[[nodiscard]] std::expected<bool, std::string> command_step();
