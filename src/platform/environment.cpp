/*
 * Looks a variable up with getenv and returns an owned copy.
 */
#include "platform/environment.hpp"

#include <cstdlib>

namespace qlm::platform {

std::optional<std::string> env_var(std::string_view name) {
    // getenv needs a terminated string, which a string_view does not promise.
    const std::string key(name);
    const char* value = std::getenv(key.c_str());
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

}  // namespace qlm::platform
