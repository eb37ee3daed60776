#pragma once
// The feed's one-byte result codes and their stable names.

#include <string_view>

#include "qlm-adopted-feed/result.hpp"

namespace qlm::feed {

namespace code {
inline constexpr FeedCode kOk = 255;
// 0 to 7: failures of the key table build; all print as "ADOPTED_KEY_TABLE".
inline constexpr FeedCode kKeyBadId = 0;
inline constexpr FeedCode kKeyRepeatedId = 1;
inline constexpr FeedCode kKeyRepeatedPublicKey = 2;
inline constexpr FeedCode kKeyRepeatedPublicKeyMaker = 3;
inline constexpr FeedCode kKeyMakerMismatch = 4;
inline constexpr FeedCode kKeyBadChannels = 5;
inline constexpr FeedCode kKeyRefused = 6;
inline constexpr FeedCode kKeyBadPoint = 7;

inline constexpr FeedCode kTooLarge = 10;
inline constexpr FeedCode kRead = 11;
inline constexpr FeedCode kJsonSyntax = 12;
inline constexpr FeedCode kJsonDepth = 13;
inline constexpr FeedCode kJsonDuplicateKey = 14;
inline constexpr FeedCode kJsonNumber = 15;
inline constexpr FeedCode kControlCharacter = 16;
inline constexpr FeedCode kJsonTooManyMembers = 17;
inline constexpr FeedCode kUnknownField = 18;
inline constexpr FeedCode kMissingField = 19;
inline constexpr FeedCode kWrongType = 20;
inline constexpr FeedCode kSchemaMismatch = 21;
inline constexpr FeedCode kFormatMismatch = 22;
inline constexpr FeedCode kBase64 = 23;
inline constexpr FeedCode kSignatureLength = 24;
inline constexpr FeedCode kHex = 25;
inline constexpr FeedCode kUnknownKey = 26;
inline constexpr FeedCode kKeyChannel = 27;
inline constexpr FeedCode kKeyEpoch = 28;
inline constexpr FeedCode kSameKey = 29;
inline constexpr FeedCode kKeyMalformed = 30;
inline constexpr FeedCode kKeyTable = 31;
inline constexpr FeedCode kOverlaySignature = 32;
inline constexpr FeedCode kCosignMissing = 33;
inline constexpr FeedCode kCosignInvalid = 34;
inline constexpr FeedCode kApprovalMissing = 35;
inline constexpr FeedCode kApprovalInvalid = 36;
inline constexpr FeedCode kApprovalNotAllowed = 37;
inline constexpr FeedCode kGameMismatch = 38;
inline constexpr FeedCode kChannelMismatch = 39;
inline constexpr FeedCode kPlatformMismatch = 40;
inline constexpr FeedCode kSequence = 41;
inline constexpr FeedCode kMinimumSequence = 42;
inline constexpr FeedCode kVersion = 43;
inline constexpr FeedCode kTargetChangelist = 44;
inline constexpr FeedCode kTimestamp = 45;
inline constexpr FeedCode kLifetime = 46;
inline constexpr FeedCode kNotYetValid = 47;
inline constexpr FeedCode kExpired = 48;
inline constexpr FeedCode kTooManyFiles = 49;
inline constexpr FeedCode kTooManyBlocks = 50;
inline constexpr FeedCode kBlockCount = 51;
inline constexpr FeedCode kUnknownRole = 52;
inline constexpr FeedCode kRoleRefused = 53;
inline constexpr FeedCode kGroup = 54;
inline constexpr FeedCode kDlssRefused = 55;
inline constexpr FeedCode kPathInvalid = 56;
inline constexpr FeedCode kPathDenied = 57;
inline constexpr FeedCode kPathCompanion = 58;
inline constexpr FeedCode kPathNotFixed = 59;
inline constexpr FeedCode kPathDuplicate = 60;
inline constexpr FeedCode kSize = 61;
inline constexpr FeedCode kCapabilities = 62;
inline constexpr FeedCode kGuardReference = 63;
inline constexpr FeedCode kGuardFormat = 64;
inline constexpr FeedCode kGuardSignature = 65;
inline constexpr FeedCode kGuardSequence = 66;
inline constexpr FeedCode kGuardScope = 67;
inline constexpr FeedCode kGuardUnknownRole = 68;
inline constexpr FeedCode kGuardMapping = 69;
inline constexpr FeedCode kGuardDuplicate = 70;
inline constexpr FeedCode kGuardMissingInOverlay = 71;
inline constexpr FeedCode kGuardMissingInGuard = 72;
inline constexpr FeedCode kGuardDigestMismatch = 73;
inline constexpr FeedCode kRollback = 74;
inline constexpr FeedCode kEquivocation = 75;
inline constexpr FeedCode kStaleRenewal = 76;
inline constexpr FeedCode kEpochRegression = 77;
}  // namespace code

// The stable upper snake-case name of a failure code. Defined for 0 to 77; every code below 10
// prints as "ADOPTED_KEY_TABLE". Callers never pass 255 or a code above 77; if one does, the
// answer is "ADOPTED_UNKNOWN_CODE" rather than a read past the table.
std::string_view error_code_name(FeedCode code);

}  // namespace qlm::feed
