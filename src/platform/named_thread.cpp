#include "platform/named_thread.hpp"

#include <pthread.h>

#include <exception>
#include <memory>
#include <new>

namespace qlm::platform {
namespace {

struct ThreadStart {
  std::string name;
  std::move_only_function<void()> body;
};

void* run_thread_start(void* given) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(given));
  name_this_thread(start->name);
  try {
    start->body();
  } catch (...) {
    std::terminate();  // as a `std::thread` whose body throws
  }
  return nullptr;
}

}  // namespace

bool spawn_named_thread(std::string name, std::move_only_function<void()> body) noexcept {
  auto* start = new (std::nothrow) ThreadStart{std::move(name), std::move(body)};
  if (start == nullptr) return false;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) {
    delete start;
    return false;
  }
  // Detached from the start, so no call after it races with the thread's own end.
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  const int failed = pthread_create(&thread, &attributes, &run_thread_start, start);
  pthread_attr_destroy(&attributes);
  if (failed != 0) {
    delete start;
    return false;
  }
  return true;
}

}  // namespace qlm::platform
