#include "main/backend_module_loader.hpp"

#include <dlfcn.h>

#include "app/path_text.hpp"
#include "framework/backend_module.hpp"
#include "platform/process_facts.hpp"

namespace qlm::main {

std::expected<std::unique_ptr<fw::Backend>, std::string> load_backend_module(std::string_view file_name) {
  const auto program = platform::current_executable_path();
  if (!program) return std::unexpected("cannot find the program's own folder for " + std::string(file_name));
  const auto module = program->parent_path() / file_name;
  // Every symbol at once: a module that does not fit this program fails here, not mid-run.
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    return std::unexpected("cannot load " + app::path_text(module) + ": " + (why ? why : "unknown error"));
  }
  auto entry = reinterpret_cast<fw::BackendModuleEntry>(dlsym(handle, fw::kBackendModuleEntry));
  if (!entry) {
    dlclose(handle);
    return std::unexpected(app::path_text(module) + " has no backend entry");
  }
  return entry();
}

}  // namespace qlm::main
