/*
 * Keeps one process-wide permit in two atomic flags: g_taken decides who owns the gate, g_held
 * only answers readers.
 */
#include "app/prepare_gate.hpp"

#include <atomic>

namespace qlm::app {
namespace {

std::atomic<bool> g_taken{false};
std::atomic<bool> g_held{false};

}  // namespace

// Gives back a permit already held before taking over the other, which is left empty so that its
// destructor frees nothing.
PreparePermit& PreparePermit::operator=(PreparePermit&& other) noexcept {
  if (this != &other) {
    release();
    held_ = other.held_;
    other.held_ = false;
  }
  return *this;
}

void PreparePermit::release() {
  if (!held_) return;
  held_ = false;
  // Must come before g_taken is cleared: otherwise a new holder could raise g_held and have this
  // store lower it again.
  g_held.store(false, std::memory_order_release);
  g_taken.store(false, std::memory_order_release);
}

std::optional<PreparePermit> try_take_prepare_gate() {
  bool expected = false;
  if (!g_taken.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) return std::nullopt;
  g_held.store(true, std::memory_order_release);
  PreparePermit permit;
  permit.held_ = true;
  return permit;
}

bool prepare_gate_held() { return g_held.load(std::memory_order_acquire); }

std::expected<PreparePermit, CodedError> already_preparing_error(std::optional<PreparePermit> permit) {
  if (!permit) return std::unexpected(CodedError{format_coded_error("CORE_LAUNCH_ALREADY_PREPARING")});
  return std::move(*permit);
}

}  // namespace qlm::app
