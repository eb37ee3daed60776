/*
 * Builds the exact bytes that overlay, cosign and approval signatures cover, and checks the three
 * signatures against the key table. The overlay check comes first: it verifies the raw payload
 * bytes, parses them and yields the two digests that the other checks need. The cosign covers the
 * digest of the raw bytes, the approval the digest of a canonical text built from the parsed
 * fields. Changing any line of these texts changes the signed bytes, so signatures made over the
 * old form stop verifying.
 */
#include "qlm-adopted-feed/signature_chain.hpp"

#include <algorithm>
#include <limits>

#include "qlm-adopted-feed/feed_code.hpp"

namespace qlm::feed {
namespace {

// In seconds, for clocks that disagree: with now at 1000, an issue time of 1600 is accepted and
// 1601 is not.
constexpr std::int64_t kIssuedAtTolerance = 600;

void add_line(std::string& out, std::string_view line) {
  out.append(line);
  out.push_back('\n');
}

// The title comes first, so a cosign signature cannot serve as an approval even for the same
// channel, sequence and digest.
Bytes statement(std::string_view title, ChannelCode channel, std::uint64_t sequence, const Digest& digest) {
  std::string text;
  add_line(text, title);
  add_line(text, "v1");
  add_line(text, kGameId);
  add_line(text, kPlatform);
  add_line(text, channel_name(channel));
  add_line(text, std::to_string(sequence));
  add_line(text, hex_lower(digest));
  return Bytes(text.begin(), text.end());
}

// b must not be negative, or the subtraction itself would overflow. With a at 100 below the
// maximum and b at 600, the result is the maximum.
std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  return a > std::numeric_limits<std::int64_t>::max() - b ? std::numeric_limits<std::int64_t>::max() : a + b;
}

}  // namespace

Bytes overlay_message(std::span<const std::uint8_t> payload_bytes) {
  static constexpr std::string_view kPrefix = "QLM_ADOPTED_OVERLAY\nv1\n";
  // Sized once and filled in place (inserting into a vector built from the prefix trips a false
  // array-bounds warning of g++ 12 at -O3).
  Bytes out(kPrefix.size() + payload_bytes.size());
  std::copy(kPrefix.begin(), kPrefix.end(), out.begin());
  std::copy(payload_bytes.begin(), payload_bytes.end(),
            out.begin() + static_cast<std::ptrdiff_t>(kPrefix.size()));
  return out;
}

Bytes cosign_message(ChannelCode channel, std::uint64_t sequence, const Digest& payload_digest) {
  return statement("QLM_ADOPTED_COSIGN", channel, sequence, payload_digest);
}

Bytes approval_message(ChannelCode channel, std::uint64_t sequence, const Digest& content_digest) {
  return statement("QLM_ADOPTED_APPROVAL", channel, sequence, content_digest);
}

// The text depends on the parsed values only, so JSON spacing, member order and file order do not
// affect it. Issue time, expiry time and guard size are not part of it: a payload that differs
// only in those keeps its content digest, though its payload digest changes.
std::string canonical_content_text(const OverlayPayload& payload) {
  std::string text;
  add_line(text, "QLM_ADOPTED_CONTENT");
  add_line(text, "v1");
  add_line(text, kGameId);
  add_line(text, kPlatform);
  add_line(text, channel_name(payload.channel));
  add_line(text, std::to_string(payload.sequence));
  add_line(text, std::to_string(payload.minimum_sequence));
  add_line(text, payload.version);
  add_line(text, std::to_string(payload.target_changelist));
  add_line(text, hex_lower(payload.guard_digest));
  add_line(text, std::to_string(payload.files.size()));

  // Sorts pointers, so the file entries are neither copied nor reordered in the payload.
  std::vector<const OverlayFile*> sorted;
  sorted.reserve(payload.files.size());
  for (const auto& f : payload.files) sorted.push_back(&f);
  // std::string compares as unsigned bytes, so this is byte order.
  std::sort(sorted.begin(), sorted.end(),
            [](const OverlayFile* a, const OverlayFile* b) { return a->path < b->path; });
  for (const OverlayFile* f : sorted) {
    add_line(text, f->path);
    add_line(text, file_role_text(f->role));
    add_line(text, f->dlss ? "dlss" : "base");
    add_line(text, std::to_string(f->size));
    add_line(text, hex_lower(f->digest));
    std::string blocks;
    if (f->blocks) {
      for (const auto& hex : digests_to_hex(*f->blocks)) {
        if (!blocks.empty()) blocks.push_back(',');
        blocks.append(hex);
      }
    }
    // Written even when there are no blocks, so every file takes exactly five lines.
    add_line(text, blocks);
  }
  // The line appears only when the member was present, for example "capabilities=dlss,reflex". The
  // names need no sorting, as read_capabilities accepts only ascending ones.
  if (payload.capabilities) {
    std::string line = "capabilities=";
    for (std::size_t i = 0; i < payload.capabilities->size(); ++i) {
      if (i > 0) line.push_back(',');
      line.append((*payload.capabilities)[i]);
    }
    add_line(text, line);
  }
  return text;
}

Digest adopted_content_digest(const OverlayPayload& payload) {
  return sha256_digest(as_bytes(canonical_content_text(payload)));
}

[[nodiscard]] Result<VerifiedOverlay> check_overlay_signature(const OverlayEnvelope& envelope,
                                                              const VerifyContext& context) {
  // An approval outside the stable channel is refused before any key is looked up.
  if (envelope.approval && context.channel != kChannelStable) return fail(code::kApprovalNotAllowed);
  auto key = find_key(context.key_table, KeyKind::Overlay, envelope.key_id, context.channel);
  if (!key) return fail(key.error());
  if (!verify_with_key(**key, overlay_message(envelope.payload), envelope.signature)) {
    return fail(code::kOverlaySignature);
  }
  // The payload is parsed only after the signature over its bytes has held, so unsigned content
  // never reaches the JSON reader from here.
  auto payload = read_overlay_payload(envelope.payload, context.allowed_optional_names);
  if (!payload) return fail(payload.error());
  // The key was chosen for the caller's channel, but the payload names its own; both must agree.
  // The expiry test below still accepts a payload whose expiry equals now.
  if (payload->channel != context.channel) return fail(code::kChannelMismatch);
  if (payload->issued_at > saturating_add(context.now, kIssuedAtTolerance)) return fail(code::kNotYetValid);
  if (payload->expires_at < context.now) return fail(code::kExpired);

  VerifiedOverlay verified;
  verified.payload_digest = sha256_digest(envelope.payload);
  // Must come before the next line, which moves the payload away.
  verified.content_digest = adopted_content_digest(*payload);
  verified.payload = std::move(*payload);
  verified.signer = **key;
  return verified;
}

// Needs the result of check_overlay_signature for this same envelope, since the signed statement
// is built from that result's channel, sequence and payload digest.
[[nodiscard]] Result<TrustedKey> check_cosign(const OverlayEnvelope& envelope, const VerifiedOverlay& overlay,
                                              const VerifyContext& context) {
  if (!envelope.cosign) return fail(code::kCosignMissing);
  auto key = find_key(context.key_table, KeyKind::Cosign, envelope.cosign->key_id, context.channel);
  if (!key) return fail(key.error());
  const Bytes message =
      cosign_message(overlay.payload.channel, overlay.payload.sequence, overlay.payload_digest);
  if (!verify_with_key(**key, message, envelope.cosign->signature)) return fail(code::kCosignInvalid);
  return **key;
}

[[nodiscard]] Result<std::optional<TrustedKey>> check_approval(const OverlayEnvelope& envelope,
                                                               const VerifiedOverlay& overlay,
                                                               const VerifyContext& context) {
  // Outside stable, success means an empty optional. On stable, an approval is required and the
  // key that made it is returned.
  if (context.channel != kChannelStable) {
    if (envelope.approval) return fail(code::kApprovalNotAllowed);
    return std::optional<TrustedKey>();
  }
  if (!envelope.approval) return fail(code::kApprovalMissing);
  auto key = find_key(context.key_table, KeyKind::Approval, envelope.approval->key_id, kChannelStable);
  if (!key) return fail(key.error());
  const Bytes message =
      approval_message(overlay.payload.channel, overlay.payload.sequence, overlay.content_digest);
  if (!verify_with_key(**key, message, envelope.approval->signature)) return fail(code::kApprovalInvalid);
  return std::optional<TrustedKey>(**key);
}

}  // namespace qlm::feed
