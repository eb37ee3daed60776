#pragma once
// The overlay's signature chain: the publisher's signature over the exact payload bytes, the
// maker's co-signature over the payload digest and, on the stable channel, the maker's approval
// of the canonical content digest.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qlm-adopted-feed/file_rules.hpp"
#include "qlm-adopted-feed/keys.hpp"
#include "qlm-adopted-feed/payload.hpp"
#include "qlm-adopted-feed/result.hpp"
#include "qlm-adopted-feed/util.hpp"

namespace qlm::feed {

// Filled by the caller for each channel it checks.
struct VerifyContext {
  std::span<const TrustedKey> key_table;  // normally *trusted_keys(); must outlive the calls
  std::int64_t now = 0;                   // unix seconds
  std::vector<std::string> allowed_optional_names;
  std::vector<FileRole> exempt_roles;  // files that need no guard coverage
  bool starter_covered = false;        // the guard must pin the starter program
  ChannelCode channel = kChannelStable;
};

struct VerifiedOverlay {
  OverlayPayload payload;
  TrustedKey signer;        // the overlay key that signed it
  Digest payload_digest{};  // SHA-256 of the decoded payload bytes
  Digest content_digest{};  // SHA-256 of canonical_content_text
};

// Step one of the chain: key, signature over the payload bytes, payload checks, channel, times.
[[nodiscard]] Result<VerifiedOverlay> check_overlay_signature(const OverlayEnvelope& envelope,
                                                              const VerifyContext& context);
// The cosign key, or 33, 26, 27, 28, 34.
[[nodiscard]] Result<TrustedKey> check_cosign(const OverlayEnvelope& envelope, const VerifiedOverlay& overlay,
                                              const VerifyContext& context);
// The approval key; no key on a channel other than stable without an approval; or 37, 35, 26,
// 27, 28, 36.
[[nodiscard]] Result<std::optional<TrustedKey>> check_approval(const OverlayEnvelope& envelope,
                                                               const VerifiedOverlay& overlay,
                                                               const VerifyContext& context);

// The exact bytes each signature covers.
Bytes overlay_message(std::span<const std::uint8_t> payload_bytes);
Bytes cosign_message(ChannelCode channel, std::uint64_t sequence, const Digest& payload_digest);
Bytes approval_message(ChannelCode channel, std::uint64_t sequence, const Digest& content_digest);

// The payload's content without its validity times, guard size and keys, files sorted by path.
std::string canonical_content_text(const OverlayPayload& payload);
Digest adopted_content_digest(const OverlayPayload& payload);

}  // namespace qlm::feed
