#include "platform/program_module.hpp"

#include <dlfcn.h>

namespace qlm::platform {

[[nodiscard]] std::expected<void*, ModuleError> module_symbol(const std::filesystem::path& path,
                                                              const char* symbol) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    return std::unexpected(ModuleError{ModuleError::Kind::cannot_open, why ? why : "unknown error"});
  }
  void* found = dlsym(handle, symbol);
  if (!found) {
    dlclose(handle);
    return std::unexpected(ModuleError{ModuleError::Kind::no_entry, {}});
  }
  return found;
}

}  // namespace qlm::platform
