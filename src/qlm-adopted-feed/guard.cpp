#include "qlm-adopted-feed/guard.hpp"

#include <algorithm>
#include <array>
#include <map>

#include "qlm-adopted-feed/feed_code.hpp"

namespace qlm::feed {
namespace {

constexpr std::int64_t kMaxGuardLifetime = 31536000;  // 365 days
constexpr std::size_t kMaxArtifacts = 128;

struct PinnedRole {
  std::string_view role;
  std::string_view name;
  std::string_view path;
};

constexpr std::array<PinnedRole, 4> kPinnedRoles = {{
    {"INTERNAL_SERVER", "Ashveil.dll", "Morrow/Binaries/Win64/Ashveil.dll"},
    {"UDP_PROXY", "winmm.dll", "Morrow/Binaries/Win64/winmm.dll"},
    {"TRANSPORT_MODULE", "AshveilTransport.dll", "Morrow/Binaries/Win64/AshveilTransport.dll"},
    {"ADMISSION_KEY", "p2p-admission-public.xy", "Morrow/Binaries/Win64/p2p-admission-public.xy"},
}};

constexpr std::array<std::string_view, 5> kGuardPaks = {
    "Morrow/Content/Paks/zzz_ashveil_trade_P.pak",
    "Morrow/Content/Paks/zzz_ashveil_market_P.pak",
    "Morrow/Content/Paks/zzz_ashveil_dunsmere_P.pak",
    "Morrow/Content/Paks/zzz_ashveil_inventory_P.pak",
    "Engine/Programs/CrashReportClient/Content/Paks/zzz_ashveil_crashreporter_P.pak",
};

// The first member of that name, marked used by nobody: the guard documents ignore extra members.
const JsonValue* member(const JsonValue& object, std::string_view key) {
  for (const auto& m : object.members()) {
    if (m.key == key) return &m.value;
  }
  return nullptr;
}

const JsonValue* string_member(const JsonValue& object, std::string_view key) {
  const JsonValue* v = member(object, key);
  return v != nullptr && v->is_string() ? v : nullptr;
}

const JsonValue* integer_member(const JsonValue& object, std::string_view key) {
  const JsonValue* v = member(object, key);
  return v != nullptr && v->is_integer() ? v : nullptr;
}

bool is_exempt(FileRole role, const VerifyContext& context) {
  if (role == FileRole::Starter && context.starter_covered) return false;
  return std::find(context.exempt_roles.begin(), context.exempt_roles.end(), role) !=
         context.exempt_roles.end();
}

[[nodiscard]] Result<GuardArtifact> read_artifact(const JsonValue& item) {
  if (!item.is_object()) return fail(code::kGuardFormat);
  const JsonValue* name = string_member(item, "name");
  const JsonValue* role = string_member(item, "role");
  const JsonValue* size = integer_member(item, "size");
  const JsonValue* sha = string_member(item, "sha256");
  const JsonValue* required = member(item, "required");
  if (name == nullptr || role == nullptr || size == nullptr || sha == nullptr)
    return fail(code::kGuardFormat);
  auto digest = parse_hex32(sha->string());
  if (!digest) return fail(code::kGuardFormat);
  if (required == nullptr || !required->is_boolean()) return fail(code::kGuardFormat);
  return GuardArtifact{name->string(), role->string(), size->integer(), *digest, required->boolean()};
}

}  // namespace

[[nodiscard]] Result<GuardPayload> read_guard_payload(std::span<const std::uint8_t> payload_bytes,
                                                      ChannelCode channel) {
  auto root = parse_feed_json(payload_bytes, kGuardLimits);
  if (!root || !root->is_object()) return fail(code::kGuardFormat);
  const JsonValue* schema = integer_member(*root, "schema");
  if (schema == nullptr || schema->integer() != 1) return fail(code::kGuardFormat);
  const JsonValue* sequence = integer_member(*root, "sequence");
  if (sequence == nullptr) return fail(code::kGuardFormat);
  const JsonValue* channel_text = string_member(*root, "channel");
  const JsonValue* platform = string_member(*root, "platform");
  const JsonValue* changelist = integer_member(*root, "targetChangelist");
  const JsonValue* issued_text = string_member(*root, "issuedAt");
  const JsonValue* expires_text = string_member(*root, "expiresAt");
  if (channel_text == nullptr || platform == nullptr || changelist == nullptr || issued_text == nullptr ||
      expires_text == nullptr) {
    return fail(code::kGuardFormat);
  }
  auto issued = parse_timestamp(issued_text->string());
  auto expires = parse_timestamp(expires_text->string());
  if (!issued || !expires) return fail(code::kGuardFormat);
  const JsonValue* artifacts = member(*root, "artifacts");
  if (artifacts == nullptr) return fail(code::kGuardFormat);

  if (channel_text->string() != channel_name(channel) || platform->string().size() != kPlatform.size() ||
      changelist->integer() != kTargetChangelist) {
    return fail(code::kGuardScope);
  }
  if (platform->string() != kPlatform) return fail(code::kGuardScope);
  if (*issued >= *expires || *expires - *issued > kMaxGuardLifetime) return fail(code::kGuardFormat);
  if (!artifacts->is_array() || artifacts->items().empty() || artifacts->items().size() > kMaxArtifacts) {
    return fail(code::kGuardFormat);
  }
  GuardPayload out;
  out.sequence = sequence->integer();
  out.issued_at = *issued;
  out.expires_at = *expires;
  out.artifacts.reserve(artifacts->items().size());
  for (const JsonValue& item : artifacts->items()) {
    auto artifact = read_artifact(item);
    if (!artifact) return fail(artifact.error());
    out.artifacts.push_back(std::move(*artifact));
  }
  return out;
}

[[nodiscard]] Result<std::optional<std::string>> map_guard_artifact(const GuardArtifact& artifact,
                                                                    const VerifyContext& context) {
  using Mapped = std::optional<std::string>;
  if (artifact.role == "GAME" || artifact.role == "CONTENT") return Mapped();
  if (artifact.role == "LAUNCHER") {
    if (!context.starter_covered) return Mapped();
    if (artifact.name != "qlm-start.exe" || artifact.required) return fail(code::kGuardMapping);
    return Mapped(std::string("qlm-start.exe"));
  }
  for (const auto& pinned : kPinnedRoles) {
    if (artifact.role != pinned.role) continue;
    if (artifact.name != pinned.name) return fail(code::kGuardMapping);
    return Mapped(std::string(pinned.path));
  }
  if (artifact.role == "CONTENT_PAK") {
    if (std::find(kGuardPaks.begin(), kGuardPaks.end(), artifact.name) == kGuardPaks.end()) {
      return fail(code::kGuardMapping);
    }
    return Mapped(artifact.name);
  }
  return fail(code::kGuardUnknownRole);
}

[[nodiscard]] Result<std::vector<GuardArtifact>> cross_check_guard(std::span<const GuardArtifact> artifacts,
                                                                   const OverlayPayload& payload,
                                                                   const VerifyContext& context) {
  std::map<std::string, const GuardArtifact*> pinned;
  std::vector<GuardArtifact> unmapped;
  for (const GuardArtifact& artifact : artifacts) {
    auto path = map_guard_artifact(artifact, context);
    if (!path) return fail(path.error());
    if (!*path) {
      unmapped.push_back(artifact);
      continue;
    }
    if (!pinned.emplace(**path, &artifact).second) return fail(code::kGuardDuplicate);
  }
  for (const auto& [path, artifact] : pinned) {
    const std::string& wanted = path;  // clang 14 (the fuzz build) cannot capture a binding
    const auto file = std::find_if(payload.files.begin(), payload.files.end(),
                                   [&](const OverlayFile& f) { return f.path == wanted; });
    if (file == payload.files.end()) return fail(code::kGuardMissingInOverlay);
    if (file->size != artifact->size || file->digest != artifact->digest)
      return fail(code::kGuardDigestMismatch);
  }
  for (const OverlayFile& file : payload.files) {
    if (is_exempt(file.role, context)) continue;
    if (pinned.find(file.path) == pinned.end()) return fail(code::kGuardMissingInGuard);
  }
  return unmapped;
}

[[nodiscard]] Result<VerifiedGuard> verify_guard_manifest(std::span<const std::uint8_t> guard_bytes,
                                                          const VerifiedOverlay& overlay,
                                                          const VerifyContext& context) {
  if (guard_bytes.size() > kMaxGuardBytes) return fail(code::kTooLarge);
  if (guard_bytes.size() != overlay.payload.guard_size ||
      sha256_digest(guard_bytes) != overlay.payload.guard_digest) {
    return fail(code::kGuardReference);
  }
  auto root = parse_feed_json(guard_bytes, kGuardLimits);
  if (!root || !root->is_object()) return fail(code::kGuardFormat);
  const JsonValue* schema = integer_member(*root, "schema");
  if (schema == nullptr || schema->integer() != 1) return fail(code::kGuardFormat);
  const JsonValue* key_id = string_member(*root, "keyId");
  const JsonValue* payload_text = string_member(*root, "payloadBase64");
  const JsonValue* signature_text = string_member(*root, "signature");
  if (key_id == nullptr || payload_text == nullptr || signature_text == nullptr)
    return fail(code::kGuardFormat);

  auto key = find_key(context.key_table, KeyKind::Guard, key_id->string(), context.channel);
  if (!key) return fail(key.error());
  if ((*key)->key_id == overlay.signer.key_id || (*key)->public_key == overlay.signer.public_key) {
    return fail(code::kSameKey);
  }
  auto payload = decode_base64_capped(payload_text->string(), kMaxGuardPayloadBytes);
  if (!payload) return fail(payload.error() == code::kTooLarge ? code::kTooLarge : code::kGuardFormat);
  if (payload->empty()) return fail(code::kGuardFormat);
  auto signature = decode_signature(signature_text->string());
  if (!signature) return fail(code::kGuardFormat);
  if (!verify_with_key(**key, *payload, *signature)) return fail(code::kGuardSignature);

  auto guard = read_guard_payload(*payload, context.channel);
  if (!guard) return fail(guard.error());
  if (guard->sequence != overlay.payload.sequence) return fail(code::kGuardSequence);
  auto unmapped = cross_check_guard(guard->artifacts, overlay.payload, context);
  if (!unmapped) return fail(unmapped.error());

  VerifiedGuard verified;
  verified.key_id = (*key)->key_id;
  verified.unmapped = std::move(*unmapped);
  verified.sequence = guard->sequence;
  verified.issued_at = guard->issued_at;
  verified.expires_at = guard->expires_at;
  return verified;
}

}  // namespace qlm::feed
