/*
 * Turns envelope bytes and payload bytes into typed structures, or into the code of the first rule
 * that fails. Both readers cap the size, parse the JSON under fixed limits, look members up by
 * name and then refuse a document with members nobody asked for. Nested objects such as signature
 * entries and the guard reference go through the same steps in their own readers. The envelope
 * reader only decodes the payload to bytes; the payload reader is a separate call, so a signature
 * can be checked in between. Capability names are kept as text and mapped to codes on request.
 */
#include "qlm-adopted-feed/payload.hpp"

#include <algorithm>
#include <array>

#include "qlm-adopted-feed/feed_code.hpp"

namespace qlm::feed {
namespace {

constexpr std::int64_t kMaxLifetime = 2592000;  // 30 days

// The position in this list is the capability's code, so "dlss" is 0 and "reflex" is 6, matching
// the constants in the header. A name inserted in the middle would shift the codes after it.
constexpr std::array<std::string_view, 8> kCapabilities = {"dlss",      "dx12",     "framegen", "fsr2",
                                                           "perfmeter", "profiles", "reflex",   "sharpen"};

// Looks a member up and checks its kind; 19 when absent, 20 when of another kind.
template <class Test>
[[nodiscard]] Result<const JsonValue*> member_of_kind(JsonObjectReader& reader, std::string_view key,
                                                      Test test) {
  // The lookup marks the member as used, which the later check for unknown members relies on. The
  // returned pointer refers into the parsed document, so that document must stay alive while the
  // pointer is in use.
  auto value = required_member(reader, key);
  if (!value) return fail(value.error());
  if (!test(**value)) return fail(code::kWrongType);
  return *value;
}

bool is_string(const JsonValue& v) { return v.is_string(); }
bool is_integer(const JsonValue& v) { return v.is_integer(); }

bool is_version_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '.' ||
         c == '_' || c == '-';
}

// Takes 1 to 32 lowercase letters and digits, starting with a letter: "dx12" passes, "12dx" and
// "DX12" do not. It tests the form only; a name missing from the list above can still pass.
bool is_capability_name(const std::string& name) {
  if (name.empty() || name.size() > 32 || name[0] < 'a' || name[0] > 'z') return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

}  // namespace

// The match is exact and case-sensitive, so "Stable" gives 255. Callers must test for 255 before
// using the result as a channel.
ChannelCode channel_code(std::string_view text) {
  if (text == "stable") return kChannelStable;
  if (text == "beta") return kChannelBeta;
  if (text == "dev") return kChannelDev;
  return 255;
}

std::string_view channel_name(ChannelCode channel) {
  switch (channel) {
    case kChannelStable:
      return "stable";
    case kChannelBeta:
      return "beta";
    case kChannelDev:
      return "dev";
    default:
      return "";
  }
}

// The allowed characters exclude line breaks, which matters because the version becomes one line
// of the canonical content text that approvals cover.
bool is_valid_version(std::string_view text) {
  return !text.empty() && text.size() <= 64 && std::all_of(text.begin(), text.end(), is_version_char);
}

[[nodiscard]] Result<SignatureEntry> read_signature_entry(const JsonValue& value) {
  auto reader = object_reader(value);
  if (!reader) return fail(reader.error());
  if (reader->empty()) return fail(code::kMissingField);
  auto key_id = member_of_kind(*reader, "keyId", is_string);
  if (!key_id) return fail(key_id.error());
  auto signature_text = member_of_kind(*reader, "signature", is_string);
  if (!signature_text) return fail(signature_text.error());
  auto signature = decode_signature((*signature_text)->string());
  if (!signature) return fail(signature.error());
  // Runs after both lookups, since a member not yet looked up would count as unknown. Moving the
  // reader leaves key_id usable, because it points into the parsed value and not into the reader.
  if (const FeedCode unknown = check_unknown_members(std::move(*reader)); unknown != code::kOk)
    return fail(unknown);
  return SignatureEntry{(*key_id)->string(), *signature};
}

[[nodiscard]] Result<OverlayEnvelope> read_overlay_envelope(std::span<const std::uint8_t> file_bytes) {
  // The size is tested before any parsing. A full 4194304-byte payload takes 5592408 base64
  // characters, which leaves 699048 bytes of the envelope limit for the other members.
  if (file_bytes.size() > kMaxEnvelopeBytes) return fail(code::kTooLarge);
  auto root = parse_feed_json(file_bytes, kEnvelopeLimits);
  if (!root) return fail(root.error());
  auto reader = object_reader(*root);
  if (!reader) return fail(reader.error());

  auto schema = member_of_kind(*reader, "schema", is_integer);
  if (!schema) return fail(schema.error());
  if ((*schema)->integer() != 1) return fail(code::kSchemaMismatch);

  OverlayEnvelope envelope;
  auto key_id = member_of_kind(*reader, "keyId", is_string);
  if (!key_id) return fail(key_id.error());
  envelope.key_id = (*key_id)->string();

  auto payload_text = member_of_kind(*reader, "payloadBase64", is_string);
  if (!payload_text) return fail(payload_text.error());
  auto payload = decode_base64_capped((*payload_text)->string(), kMaxPayloadBytes);
  if (!payload) return fail(payload.error());
  // An empty payload gets the same code as an oversized file.
  if (payload->empty()) return fail(code::kTooLarge);
  envelope.payload = std::move(*payload);

  auto signature_text = member_of_kind(*reader, "signature", is_string);
  if (!signature_text) return fail(signature_text.error());
  auto signature = decode_signature((*signature_text)->string());
  if (!signature) return fail(signature.error());
  envelope.signature = *signature;

  // An absent member leaves the optional empty. A member that is present must be a complete entry:
  // a JSON null is not an object, so it fails and does not count as absent.
  if (const JsonValue* cosign = optional_member(*reader, "cosign")) {
    auto entry = read_signature_entry(*cosign);
    if (!entry) return fail(entry.error());
    envelope.cosign = std::move(*entry);
  }
  if (const JsonValue* approval = optional_member(*reader, "approval")) {
    auto entry = read_signature_entry(*approval);
    if (!entry) return fail(entry.error());
    envelope.approval = std::move(*entry);
  }
  // Must follow the two optional lookups, or an envelope with a cosign or approval entry would be
  // refused for an unknown member.
  if (const FeedCode unknown = check_unknown_members(std::move(*reader)); unknown != code::kOk)
    return fail(unknown);
  return envelope;
}

[[nodiscard]] Result<GuardReference> read_guard_reference(const JsonValue& value) {
  auto reader = object_reader(value);
  if (!reader) return fail(reader.error());
  auto sequence = member_of_kind(*reader, "sequence", is_integer);
  if (!sequence) return fail(sequence.error());
  auto size = member_of_kind(*reader, "size", is_integer);
  if (!size) return fail(size.error());
  auto sha = member_of_kind(*reader, "sha256", is_string);
  if (!sha) return fail(sha.error());
  auto digest = parse_hex32_lower((*sha)->string());
  if (!digest) return fail(digest.error());
  if (const FeedCode unknown = check_unknown_members(std::move(*reader)); unknown != code::kOk)
    return fail(unknown);
  // Only a zero size is refused here. The sequence is returned as read, and read_overlay_payload
  // compares it with the payload's own.
  if ((*size)->integer() == 0) return fail(code::kSize);
  return GuardReference{(*sequence)->integer(), (*size)->integer(), *digest};
}

[[nodiscard]] Result<std::vector<std::string>> read_capabilities(const JsonValue& value) {
  if (!value.is_array() || value.items().empty() || value.items().size() > 16)
    return fail(code::kCapabilities);
  std::vector<std::string> names;
  for (const JsonValue& item : value.items()) {
    if (!item.is_string() || !is_capability_name(item.string())) return fail(code::kCapabilities);
    // Each name must sort strictly after the one before, which rules out repeats as well: {"dlss",
    // "reflex"} passes, {"reflex", "dlss"} and {"dlss", "dlss"} fail. A given set of names
    // therefore has just one accepted order.
    if (!names.empty() && !(names.back() < item.string())) return fail(code::kCapabilities);
    names.push_back(item.string());
  }
  return names;
}

std::uint8_t capability_code(std::string_view name) {
  for (std::size_t i = 0; i < kCapabilities.size(); ++i) {
    if (kCapabilities[i] == name) return static_cast<std::uint8_t>(i);
  }
  return 255;
}

// Unknown names are dropped without an error: {"dlss", "hdr", "reflex"} gives {0, 6}.
std::vector<std::uint8_t> capability_codes(std::span<const std::string> names) {
  std::vector<std::uint8_t> codes;
  for (const auto& name : names) {
    const std::uint8_t c = capability_code(name);
    if (c != 255) codes.push_back(c);
  }
  // std::unique removes only neighbouring repeats, so the codes must be sorted first.
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  return codes;
}

std::vector<std::uint8_t> release_capability_codes(const OverlayPayload& payload) {
  // A payload without the member gives the same empty list as one that names only unknown
  // capabilities.
  if (!payload.capabilities) return {};
  return capability_codes(*payload.capabilities);
}

// Works in two passes. The first finds the members, checks kinds and fixed texts, and parses the
// timestamps; the second checks ranges and reads the nested values. The order decides which code
// is reported: a payload with both an unknown member and a sequence of 0 fails for the unknown
// member.
[[nodiscard]] Result<OverlayPayload> read_overlay_payload(
    std::span<const std::uint8_t> payload_bytes, std::span<const std::string> allowed_optional_names) {
  if (payload_bytes.size() > kMaxPayloadBytes) return fail(code::kTooLarge);
  auto root = parse_feed_json(payload_bytes, kPayloadLimits);
  if (!root) return fail(root.error());
  auto reader = object_reader(*root);
  if (!reader) return fail(reader.error());
  if (reader->empty()) return fail(code::kMissingField);

  auto format = member_of_kind(*reader, "format", is_string);
  if (!format) return fail(format.error());
  if ((*format)->string() != "qlm.adopted-overlay.v1") return fail(code::kFormatMismatch);
  auto game = member_of_kind(*reader, "game", is_string);
  if (!game) return fail(game.error());
  if ((*game)->string() != kGameId) return fail(code::kGameMismatch);
  auto channel = member_of_kind(*reader, "channel", is_string);
  if (!channel) return fail(channel.error());
  const ChannelCode channel_value = channel_code((*channel)->string());
  // This refuses only a text that names no channel. Whether it is the channel the caller wants is
  // decided in check_overlay_signature.
  if (channel_value == 255) return fail(code::kChannelMismatch);
  auto platform = member_of_kind(*reader, "platform", is_string);
  if (!platform) return fail(platform.error());
  if ((*platform)->string() != kPlatform) return fail(code::kPlatformMismatch);
  auto sequence = member_of_kind(*reader, "sequence", is_integer);
  if (!sequence) return fail(sequence.error());
  auto minimum = member_of_kind(*reader, "minimumSequence", is_integer);
  if (!minimum) return fail(minimum.error());
  auto version = member_of_kind(*reader, "version", is_string);
  if (!version) return fail(version.error());
  auto changelist = member_of_kind(*reader, "targetChangelist", is_integer);
  if (!changelist) return fail(changelist.error());
  auto issued_text = member_of_kind(*reader, "issuedAt", is_string);
  if (!issued_text) return fail(issued_text.error());
  auto issued = parse_timestamp((*issued_text)->string());
  if (!issued) return fail(issued.error());
  auto expires_text = member_of_kind(*reader, "expiresAt", is_string);
  if (!expires_text) return fail(expires_text.error());
  auto expires = parse_timestamp((*expires_text)->string());
  if (!expires) return fail(expires.error());
  // Looked up without a kind test, because read_guard_reference refuses a value that is not an
  // object.
  auto guard = required_member(*reader, "guard");
  if (!guard) return fail(guard.error());
  auto files = required_member(*reader, "files");
  if (!files) return fail(files.error());
  // Looked up before the unknown-member check so that it counts as used, but read only near the
  // end.
  const JsonValue* capabilities = optional_member(*reader, "capabilities");
  if (const FeedCode unknown = check_unknown_members(std::move(*reader)); unknown != code::kOk)
    return fail(unknown);

  OverlayPayload payload;
  payload.sequence = (*sequence)->integer();
  payload.minimum_sequence = (*minimum)->integer();
  if (payload.sequence == 0) return fail(code::kSequence);
  // The minimum may equal the sequence but not pass it: with sequence 5, a minimum of 1 to 5 is
  // accepted, while 0 and 6 are refused.
  if (payload.minimum_sequence == 0 || payload.minimum_sequence > payload.sequence) {
    return fail(code::kMinimumSequence);
  }
  payload.version = (*version)->string();
  if (!is_valid_version(payload.version)) return fail(code::kVersion);
  payload.target_changelist = (*changelist)->integer();
  if (payload.target_changelist != kTargetChangelist) return fail(code::kTargetChangelist);
  payload.issued_at = *issued;
  payload.expires_at = *expires;
  // The payload must expire after it was issued, by at most the maximum lifetime. Issued at 1000,
  // it may expire from 1001 up to 2593000; 1000 and 2593001 are both refused.
  if (payload.expires_at <= payload.issued_at || payload.expires_at - payload.issued_at > kMaxLifetime) {
    return fail(code::kLifetime);
  }
  auto reference = read_guard_reference(**guard);
  if (!reference) return fail(reference.error());
  // The guard reference must carry the payload's own sequence, so a reference taken from another
  // release does not fit.
  if (reference->sequence != payload.sequence) return fail(code::kSequence);
  payload.guard_sequence = reference->sequence;
  payload.guard_size = reference->size;
  payload.guard_digest = reference->digest;
  auto file_list = read_files(**files, allowed_optional_names);
  if (!file_list) return fail(file_list.error());
  payload.files = std::move(*file_list);
  // A null pointer means the member was absent, and the optional stays empty. A JSON null is a
  // present value and is refused, as it is not an array.
  if (capabilities != nullptr) {
    auto names = read_capabilities(*capabilities);
    if (!names) return fail(names.error());
    payload.capabilities = std::move(*names);
  }
  payload.channel = channel_value;
  return payload;
}

}  // namespace qlm::feed
