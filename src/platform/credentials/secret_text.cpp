#include "platform/credentials/secret_text.hpp"

#include <sodium.h>

namespace qlm::platform {

void wipe_string(std::string& text) noexcept {
  // capacity() excludes the terminator slot; wipe it too.
  sodium_memzero(text.data(), text.capacity() + 1);
  text.clear();
}

}  // namespace qlm::platform
