#pragma once
#include <expected>
#include <memory>
#include <string>

#include "framework/backend.hpp"

namespace qlm::main {
// The web-view backend from QLM_WEBVIEW (`headless` or `gtk`); without it, `gtk` when a display
// is available, else `headless`.
[[nodiscard]] std::expected<std::unique_ptr<fw::Backend>, std::string> choose_backend();
}  // namespace qlm::main
