#include <cstdlib>

#include "qlm-adopted-feed/key_values.hpp"
#include "qlm-adopted-feed/keys.hpp"
#include "qlm-adopted-feed/refused_keys.hpp"
#include "qlm-adopted-feed/util.hpp"

namespace qlm::feed {
namespace {

// The build checks each value's shape, so a failure here means a corrupted build.
PublicKey key_from_hex(std::string_view hex) {
  auto digest = parse_hex32(hex);
  if (!digest) std::abort();
  return *digest;
}

}  // namespace

std::vector<TrustedKey> builtin_key_entries() {
  using enum KeyKind;
  return {
      {key_from_hex(key_values::kGuard),
       "ashveil-guard-2026-10",
       {kChannelStable, kChannelBeta, kChannelDev},
       1,
       Guard,
       false},
      {key_from_hex(key_values::kOverlayStable),
       "ashveil-overlay-stable-2026-12",
       {kChannelStable},
       1,
       Overlay,
       false},
      {key_from_hex(key_values::kOverlayDev),
       "ashveil-overlay-dev-2026-12",
       {kChannelDev, kChannelBeta},
       1,
       Overlay,
       false},
      {key_from_hex(key_values::kCosign),
       "qlm-cosign-2026-12",
       {kChannelStable, kChannelBeta, kChannelDev},
       1,
       Cosign,
       true},
      {key_from_hex(key_values::kApproval),
       "qlm-cosign-2026-12-auto-approval",
       {kChannelStable},
       1,
       Approval,
       true},
  };
}

std::array<PublicKey, 2> refused_public_keys() {
  return {key_from_hex(key_values::kRefused1), key_from_hex(key_values::kRefused2)};
}

std::string_view runtime_update_key_text() { return key_values::kRuntimeUpdate; }

const Result<KeyTable>& trusted_keys() {
  // Built once; the C++ runtime serialises concurrent first calls.
  static const Result<KeyTable> table = [] {
    const auto entries = builtin_key_entries();
    return load_trusted_keys(entries);
  }();
  return table;
}

}  // namespace qlm::feed
