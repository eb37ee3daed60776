#pragma once
// Opens a web-view backend kept in a module beside the program.
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "framework/backend.hpp"

namespace qlm::main {

// Opens the module `file_name` in the program's own folder and makes its backend. The module
// stays loaded for the rest of the process.
[[nodiscard]] std::expected<std::unique_ptr<fw::Backend>, std::string> load_backend_module(
    std::string_view file_name);

}  // namespace qlm::main
