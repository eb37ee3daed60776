#include "platform/named_thread.hpp"

#include <system_error>

namespace qlm::platform {

bool spawn_named_thread(std::string name, std::function<void()> body) noexcept {
  try {
    std::thread([name = std::move(name), body = std::move(body)] {
      name_this_thread(name);
      body();
    }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace qlm::platform
