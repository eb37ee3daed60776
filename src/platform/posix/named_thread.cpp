#include "platform/named_thread.hpp"

#include <pthread.h>

#include <system_error>

namespace qlm::platform {

void name_this_thread(const std::string& name) noexcept {
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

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
