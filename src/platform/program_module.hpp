#pragma once
// A module (shared library) beside the program, opened with every symbol bound at once, so a
// module that does not fit the program fails here and not mid-run. It stays open for the rest of
// the process. POSIX only: the Windows build opens no module.
#include <expected>
#include <filesystem>
#include <string>

namespace qlm::platform {

struct ModuleError {
  enum class Kind { cannot_open, no_entry };
  Kind kind = Kind::cannot_open;
  std::string reason;  // the system's own words, for cannot_open
};

// The address of `symbol` in the module at `path`; a module without it is closed again.
[[nodiscard]] std::expected<void*, ModuleError> module_symbol(const std::filesystem::path& path,
                                                              const char* symbol);

}  // namespace qlm::platform
