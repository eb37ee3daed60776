// A fixture of the text-failure check: the programs floor is held too.
#include <expected>
#include <memory>
#include <string>

[[nodiscard]] std::expected<std::unique_ptr<int>, std::string> program_backend();
