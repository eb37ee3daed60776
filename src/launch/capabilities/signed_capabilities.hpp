#pragma once
// The signed capability list of a server's game runtime: which optional features the runtime
// library supports, signed with the runtime update key, and taken only when the library in the
// game folder is the one the manifest describes. Pure computation; every problem gives an empty
// list, which turns the features off.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qlm::launch {

// The list as the runtime manifest carries it.
struct RuntimeCapabilities {
  std::vector<std::string> names;
  std::string signature;  // standard base64 of a 64-byte Ed25519 signature
};

inline constexpr std::uint32_t kGameBuild = 647472;
inline constexpr std::size_t kMaxCapabilityNames = 32;
inline constexpr std::size_t kMaxCapabilityNameBytes = 32;

using RuntimePublicKey = std::array<std::uint8_t, 32>;

// The text the signature covers: "ASHVEIL_RUNTIME_CAPABILITIES", "v1", the channel, the build in
// decimal, the manifest's library digest lower-cased and the names joined by ",", one per line.
std::string capability_signed_text(std::string_view channel, std::uint32_t build,
                                   std::string_view manifest_sha256, const std::vector<std::string>& names);

// The names, in their order, when the list holds 1 to 32 names of 1 to 32 bytes of a-z, 0-9 and
// "-" and its signature verifies (plain RFC 8032 verification); else empty.
std::vector<std::string> verify_runtime_capabilities(const std::optional<RuntimeCapabilities>& list,
                                                     std::string_view channel, std::uint32_t build,
                                                     std::string_view manifest_sha256,
                                                     const RuntimePublicKey& key);

// The names when the installed library's digest equals the manifest's (ASCII case ignored);
// empty when it differs or is unknown.
std::vector<std::string> capabilities_for_channel(std::vector<std::string> names,
                                                  std::string_view manifest_sha256,
                                                  const std::optional<std::string>& installed_sha256);

}  // namespace qlm::launch
