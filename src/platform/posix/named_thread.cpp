/*
 * Names the calling thread, cut to 15 bytes because Linux refuses longer names.
 */
#include "platform/named_thread.hpp"

#include <pthread.h>

namespace qlm::platform {

void name_this_thread(const std::string& name) noexcept {
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

}  // namespace qlm::platform
