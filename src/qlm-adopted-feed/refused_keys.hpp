#pragma once
// Identities no key table entry may carry.

#include <array>
#include <string_view>

#include "qlm-adopted-feed/keys.hpp"

namespace qlm::feed {

inline constexpr std::array<std::string_view, 2> kRefusedKeyIds = {"guard-2026-10", "runtime-2026-01"};

// The two refused public key values of this build.
std::array<PublicKey, 2> refused_public_keys();

}  // namespace qlm::feed
