#include "overlay/named_thread.hpp"

#include <pthread.h>

#include <system_error>
#include <thread>

namespace qlm::overlay {

bool start_named_thread(std::string name, std::function<void()> body) {
  try {
    std::thread([name = std::move(name), body = std::move(body)] {
      // The system keeps at most 15 characters of a thread's name.
      pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
      body();
    }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace qlm::overlay
