#include "main/backend_module_loader.hpp"

#include "app/path_text.hpp"
#include "framework/backend_module.hpp"
#include "platform/process_facts.hpp"
#include "platform/program_module.hpp"

namespace qlm::main {

[[nodiscard]] std::expected<std::unique_ptr<fw::Backend>, std::string> load_backend_module(
    std::string_view file_name) {
  const auto program = platform::current_executable_path();
  if (!program) return std::unexpected("cannot find the program's own folder for " + std::string(file_name));
  const auto module = program->parent_path() / file_name;
  auto found = platform::module_symbol(module, fw::kBackendModuleEntry);
  if (!found) {
    if (found.error().kind == platform::ModuleError::Kind::no_entry)
      return std::unexpected(app::path_text(module) + " has no backend entry");
    return std::unexpected("cannot load " + app::path_text(module) + ": " + found.error().reason);
  }
  return reinterpret_cast<fw::BackendModuleEntry>(*found)();
}

}  // namespace qlm::main
