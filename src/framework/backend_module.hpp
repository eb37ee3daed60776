#pragma once
// A web-view backend built as a module of its own (a shared object the program opens only when
// that backend is chosen) exports one entry under this C name. It makes the backend, or says why
// it cannot (no display, say).
#include <expected>
#include <memory>
#include <string>

#include "framework/backend.hpp"

namespace qlm::fw {

inline constexpr char kBackendModuleEntry[] = "qlm_backend_module_create";
using BackendModuleResult = std::expected<std::unique_ptr<Backend>, std::string>;
using BackendModuleEntry = BackendModuleResult (*)();

}  // namespace qlm::fw
