#pragma once
// The status word of a module answer toward the interface.
#include <cstdint>
#include <string_view>

namespace qlm::game_modules {

enum class ModuleStatus : std::uint8_t { ok = 0, not_served = 1, not_configured = 2 };

// "ok", "notServed", "notConfigured" (any other code as "notConfigured").
std::string_view module_status_word(ModuleStatus status) noexcept;

}  // namespace qlm::game_modules
