// The guard manifest reader with the tests' key table, against the fixture's verified overlay:
//   first byte even: the rest as a guard file, the overlay's guard reference made to name it, so
//   the envelope reader and the key and signature checks are reached;
//   first byte odd: the rest as a guard payload inside an envelope signed with the fixture's
//   guard key, so the payload reader, the sequence check and the cross-check are reached.
// The input is also read as a guard payload directly on every channel.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "release_fixture.hpp"

namespace {

using namespace qlm::feed;

const VerifiedOverlay& fixture_overlay() {
  static const VerifiedOverlay overlay = [] {
    fixture::ReleaseFixture release;
    const std::string envelope_file = release.envelope_file();
    auto envelope = read_overlay_envelope(as_bytes(envelope_file));
    if (!envelope) __builtin_trap();
    auto verified = check_overlay_signature(*envelope, fixture::make_context());
    if (!verified) __builtin_trap();
    return *verified;
  }();
  return overlay;
}

void check_guard_file(std::string_view guard_file) {
  VerifiedOverlay overlay = fixture_overlay();
  overlay.payload.guard_size = guard_file.size();
  overlay.payload.guard_digest = sha256_digest(as_bytes(guard_file));
  const VerifyContext context = fixture::make_context();
  auto verified = verify_guard_manifest(as_bytes(guard_file), overlay, context);
  if (verified) {
    if (verified->sequence != overlay.payload.sequence || verified->key_id != fixture::kGuardId)
      __builtin_trap();
    if (verified->unmapped.size() > 128) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    check_guard_file(rest);
  } else {
    const std::string envelope =
        fixture::Json{{"schema", 1},
                      {"keyId", fixture::kGuardId},
                      {"payloadBase64", fixture::base64(rest)},
                      {"signature", fixture::base64(fixture::sign(fixture::guard_key(), rest))}}
            .dump();
    check_guard_file(envelope);
  }
  const VerifyContext context = fixture::make_context();
  for (ChannelCode channel : {kChannelStable, kChannelBeta, kChannelDev}) {
    auto payload = read_guard_payload(as_bytes(rest), channel);
    if (!payload) continue;
    if (payload->artifacts.size() > 128 || payload->expires_at <= payload->issued_at) __builtin_trap();
    (void)cross_check_guard(payload->artifacts, fixture_overlay().payload, context);
    for (const auto& artifact : payload->artifacts) (void)map_guard_artifact(artifact, context);
  }
  return 0;
}
