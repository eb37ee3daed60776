// The overlay's signature chain (signature, co-signature, approval) with the tests' key table:
//   first byte even: the rest as an envelope file, checked on the stable and the dev channel;
//   first byte odd: the rest as payload text inside an envelope that the fixture's keys sign,
//   with the co-signature and approval statements of what the payload says, so the payload rules,
//   the channel and time checks and both further signatures are reached.

#include <cstddef>
#include <cstdint>
#include <string>

#include "release_fixture.hpp"

namespace {

using namespace qlm::feed;

// The chain's outcome; a chain that holds must agree with the bytes it held for.
void check_chain(std::string_view envelope_file, const VerifyContext& context) {
  auto envelope = read_overlay_envelope(as_bytes(envelope_file));
  if (!envelope) return;
  auto overlay = check_overlay_signature(*envelope, context);
  if (!overlay) return;
  if (overlay->payload_digest != sha256_digest(envelope->payload)) __builtin_trap();
  if (overlay->payload.channel != context.channel) __builtin_trap();
  if (overlay->content_digest != adopted_content_digest(overlay->payload)) __builtin_trap();
  if (overlay->signer.kind != KeyKind::Overlay) __builtin_trap();
  auto cosigner = check_cosign(*envelope, *overlay, context);
  if (cosigner && cosigner->kind != KeyKind::Cosign) __builtin_trap();
  auto approver = check_approval(*envelope, *overlay, context);
  if (approver && *approver && (*approver)->kind != KeyKind::Approval) __builtin_trap();
  if (context.channel == kChannelStable && approver && !*approver) __builtin_trap();  // stable needs one
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    for (ChannelCode channel : {kChannelStable, kChannelDev})
      check_chain(rest, fixture::make_context(channel));
    return 0;
  }
  const VerifyContext stable = fixture::make_context();
  auto read = read_overlay_payload(as_bytes(rest), stable.allowed_optional_names);
  const ChannelCode channel = read ? read->channel : kChannelStable;
  fixture::ReleaseFixture release(std::string(channel_name(channel)));
  release.raw_payload = rest;
  release.with_approval = channel == kChannelStable;  // an approval is refused off the stable channel
  if (read) release.payload["sequence"] = read->sequence;
  if (channel != kChannelStable) {
    release.overlay_signer = &fixture::overlay_dev_key();
    release.overlay_key_id = std::string(fixture::kOverlayDevId);
  }
  check_chain(release.envelope_file(), fixture::make_context(channel));
  return 0;
}
