#pragma once
// The guard manifest: a second signed document, made with the separate guard key, that pins size
// and digest of the overlay's security-relevant files.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qlm-adopted-feed/keys.hpp"
#include "qlm-adopted-feed/payload.hpp"
#include "qlm-adopted-feed/result.hpp"
#include "qlm-adopted-feed/signature_chain.hpp"
#include "qlm-adopted-feed/util.hpp"

namespace qlm::feed {

inline constexpr std::size_t kMaxGuardBytes = 524288;         // 512 KiB
inline constexpr std::size_t kMaxGuardPayloadBytes = 262144;  // 256 KiB
inline constexpr JsonLimits kGuardLimits{16, 65536, 256, false};

struct GuardArtifact {
  std::string name;
  std::string role;
  std::uint64_t size = 0;
  Digest digest{};
  bool required = false;
};

struct GuardPayload {
  std::vector<GuardArtifact> artifacts;  // document order
  std::uint64_t sequence = 0;
  std::int64_t issued_at = 0;
  std::int64_t expires_at = 0;
};

struct VerifiedGuard {
  std::string key_id;                   // the guard key's id
  std::vector<GuardArtifact> unmapped;  // artifacts that pin no overlay file, document order
  std::uint64_t sequence = 0;
  std::int64_t issued_at = 0;
  std::int64_t expires_at = 0;
};

// The last step of the chain, on the bytes fetched for the payload's sequence.
[[nodiscard]] Result<VerifiedGuard> verify_guard_manifest(std::span<const std::uint8_t> guard_bytes,
                                                          const VerifiedOverlay& overlay,
                                                          const VerifyContext& context);
[[nodiscard]] Result<GuardPayload> read_guard_payload(std::span<const std::uint8_t> payload_bytes,
                                                      ChannelCode channel);
// The overlay path an artifact pins, none for an artifact that pins nothing, or 68, 69.
[[nodiscard]] Result<std::optional<std::string>> map_guard_artifact(const GuardArtifact& artifact,
                                                                    const VerifyContext& context);
// The unmapped artifacts, or 68, 69, 70, 71, 72, 73.
[[nodiscard]] Result<std::vector<GuardArtifact>> cross_check_guard(std::span<const GuardArtifact> artifacts,
                                                                   const OverlayPayload& payload,
                                                                   const VerifyContext& context);

}  // namespace qlm::feed
