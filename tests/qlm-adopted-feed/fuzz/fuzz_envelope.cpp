// The overlay envelope reader, and the payload reader on whatever payload an envelope carries.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "qlm-adopted-feed/payload.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::string> kAllowed = {"AshveilDlss.dll", "nvngx_dlss.dll"};
  const std::span<const std::uint8_t> input(data, size);
  auto envelope = qlm::feed::read_overlay_envelope(input);
  if (envelope) {
    if (envelope->payload.empty() || envelope->payload.size() > qlm::feed::kMaxPayloadBytes) __builtin_trap();
    auto payload = qlm::feed::read_overlay_payload(envelope->payload, kAllowed);
    if (payload) {
      if (payload->files.empty() || payload->files.size() > 64 || payload->sequence == 0 ||
          payload->guard_sequence != payload->sequence || payload->expires_at <= payload->issued_at) {
        __builtin_trap();
      }
      (void)qlm::feed::release_capability_codes(*payload);
    }
  }
  // The input itself as a payload, so that the payload rules are reached without base64.
  auto direct = qlm::feed::read_overlay_payload(input, kAllowed);
  (void)direct;
  return 0;
}
