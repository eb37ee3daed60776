// A fixture of the text-failure check: an allowed file with no text failure left is stale.
#include <expected>

#include "app/coded_error.hpp"

[[nodiscard]] std::expected<int, qlm::app::CodedError> converted_read();
