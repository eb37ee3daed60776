/*
 * Reads one piece of a reply's body in two asynchronous WinHTTP steps: ask how much is ready, then
 * read at most that much. Each step is armed, started and waited for, and its byte count is taken
 * from the shared completion under its lock. A result of 0 means the body ended, and
 * exchange.received carries the running total from one call to the next.
 */
#include "platform/windows/http/body_piece.hpp"

#include <algorithm>
#include <cstring>

#include "platform/windows/http/winhttp_errors.hpp"

namespace qlm::platform::windows::winhttp {

[[nodiscard]] std::expected<std::size_t, HttpError> read_piece(Exchange& exchange,
                                                               std::span<std::uint8_t> buffer,
                                                               const std::function<bool()>* stop) {
  if (exchange.deadline.passed()) {
    return std::unexpected(
        HttpError{HttpFailureKind::BodyRead, "the operation timed out", exchange.response.status});
  }
  HINTERNET request = exchange.request();
  if (request == nullptr) {
    return std::unexpected(
        HttpError{HttpFailureKind::BodyRead, "the request was closed", exchange.response.status});
  }
  const auto cut_off = [&] {
    return std::unexpected(HttpError{HttpFailureKind::BodyRead, "the connection closed before the body ended",
                                     exchange.response.status});
  };
  exchange.set_step_timeouts();
  Completion& c = *exchange.completion;
  // Armed before the call starts, because the completion can arrive on another thread before the
  // call returns.
  exchange.arm();
  if (!WinHttpQueryDataAvailable(request, nullptr)) {
    return std::unexpected(
        HttpError{HttpFailureKind::BodyRead, winhttp_error_text(GetLastError()), exchange.response.status});
  }
  auto waited = exchange.wait(exchange.read_timeout, stop);
  if (waited != Exchange::Wait::done || exchange.step_error() != 0) {
    return step_failure(exchange, waited, HttpFailureKind::BodyRead);
  }
  DWORD ready = 0;
  {
    std::lock_guard held(c.lock);
    ready = c.bytes;
  }
  if (ready == 0) {  // the body's end
    // With 1000 bytes declared and 600 received, an end here is a broken connection; with no
    // declared length it counts as the proper end.
    if (exchange.declared_length && exchange.received < *exchange.declared_length) return cut_off();
    return 0;
  }
  // At most 1 MiB a call: 3 MiB ready for a 4 MiB buffer gives 1 MiB, and the rest waits for later
  // calls.
  const std::size_t want = std::min<std::size_t>({buffer.size(), std::size_t{1} << 20, std::size_t{ready}});
  {
    std::lock_guard held(c.lock);
    // The read goes into the completion's own buffer, not the caller's, since a wait can end by a
    // stop or timeout while the read is still pending.
    if (c.buffer.size() < want) c.buffer.resize(want);
  }
  // Fetched again because the request may have been closed during the wait.
  request = exchange.request();
  exchange.arm();
  if (request == nullptr || !WinHttpReadData(request, c.buffer.data(), static_cast<DWORD>(want), nullptr)) {
    return std::unexpected(
        HttpError{HttpFailureKind::BodyRead, winhttp_error_text(GetLastError()), exchange.response.status});
  }
  waited = exchange.wait(exchange.read_timeout, stop);
  if (waited != Exchange::Wait::done || exchange.step_error() != 0) {
    return step_failure(exchange, waited, HttpFailureKind::BodyRead);
  }
  DWORD got = 0;
  {
    std::lock_guard held(c.lock);
    got = std::min<DWORD>(c.bytes, static_cast<DWORD>(want));
    std::memcpy(buffer.data(), c.buffer.data(), got);
    SecureZeroMemory(c.buffer.data(), got);  // a reply may hold secrets
  }
  exchange.received += got;
  if (got == 0 && exchange.declared_length && exchange.received < *exchange.declared_length) return cut_off();
  return static_cast<std::size_t>(got);
}

}  // namespace qlm::platform::windows::winhttp
