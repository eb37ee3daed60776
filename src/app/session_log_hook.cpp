#include "app/session_log_hook.hpp"

#include <atomic>

namespace qlm::app {
namespace {
std::atomic<const SessionLogSink*> g_sink{nullptr};
}

bool install_session_log_sink(const SessionLogSink* sink) {
  const SessionLogSink* expected = nullptr;
  return g_sink.compare_exchange_strong(expected, sink);
}

const SessionLogSink* session_log_sink() { return g_sink.load(std::memory_order_acquire); }

}  // namespace qlm::app
