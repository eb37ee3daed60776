#pragma once
// The overlay envelope and its payload: the document readers, which check form only; signatures
// are judged by the signature chain.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qlm-adopted-feed/base64.hpp"
#include "qlm-adopted-feed/file_rules.hpp"
#include "qlm-adopted-feed/json.hpp"
#include "qlm-adopted-feed/keys.hpp"
#include "qlm-adopted-feed/result.hpp"
#include "qlm-adopted-feed/util.hpp"

namespace qlm::feed {

inline constexpr std::size_t kMaxEnvelopeBytes = 6291456;  // 6 MiB
inline constexpr std::size_t kMaxPayloadBytes = 4194304;   // 4 MiB
inline constexpr std::uint64_t kTargetChangelist = 647472;
inline constexpr std::string_view kGameId = "gravewind";
inline constexpr std::string_view kPlatform = "windows-x86_64";

inline constexpr JsonLimits kEnvelopeLimits{8, 65536, 16, true};
inline constexpr JsonLimits kPayloadLimits{8, 65536, 32, true};

struct SignatureEntry {
  std::string key_id;
  Signature signature{};
};

struct OverlayEnvelope {
  std::string key_id;
  Bytes payload;  // exactly as decoded from base64
  std::optional<SignatureEntry> cosign;
  std::optional<SignatureEntry> approval;
  Signature signature{};
};

struct GuardReference {
  std::uint64_t sequence = 0;
  std::uint64_t size = 0;
  Digest digest{};
};

struct OverlayPayload {
  std::string version;
  std::vector<OverlayFile> files;
  std::optional<std::vector<std::string>> capabilities;  // strictly ascending when present
  std::uint64_t sequence = 0;
  std::uint64_t minimum_sequence = 0;
  std::uint64_t target_changelist = 0;
  std::int64_t issued_at = 0;
  std::int64_t expires_at = 0;
  Digest guard_digest{};
  std::uint64_t guard_sequence = 0;
  std::uint64_t guard_size = 0;
  ChannelCode channel = kChannelStable;
};

// Capability codes.
inline constexpr std::uint8_t kCapabilityDlss = 0;
inline constexpr std::uint8_t kCapabilityReflex = 6;

[[nodiscard]] Result<OverlayEnvelope> read_overlay_envelope(std::span<const std::uint8_t> file_bytes);
[[nodiscard]] Result<SignatureEntry> read_signature_entry(const JsonValue& value);
// Read only after the overlay signature over these bytes held.
[[nodiscard]] Result<OverlayPayload> read_overlay_payload(
    std::span<const std::uint8_t> payload_bytes, std::span<const std::string> allowed_optional_names);
[[nodiscard]] Result<GuardReference> read_guard_reference(const JsonValue& value);

// 0 "stable", 1 "beta", 2 "dev"; 255 for anything else.
ChannelCode channel_code(std::string_view text);
// "stable", "beta" or "dev"; empty for an unknown code.
std::string_view channel_name(ChannelCode channel);

bool is_valid_version(std::string_view text);
[[nodiscard]] Result<std::vector<std::string>> read_capabilities(const JsonValue& value);
// The code of a known capability name, 255 for anything else.
std::uint8_t capability_code(std::string_view name);
// The codes of the known names, ascending, without repeats.
std::vector<std::uint8_t> capability_codes(std::span<const std::string> names);
std::vector<std::uint8_t> release_capability_codes(const OverlayPayload& payload);

}  // namespace qlm::feed
