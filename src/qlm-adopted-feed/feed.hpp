#pragma once
// The signed content feed, for its callers (the update controller). Verify a release in this
// order, stopping at the first failure code:
//
//   const auto& table = trusted_keys();                 // 0..7 when the built-in table is bad
//   VerifyContext ctx{*table, now, {"AshveilDlss.dll", "nvngx_dlss.dll"},
//                     {FileRole::Starter, FileRole::Optional}, false, channel};
//   auto envelope = read_overlay_envelope(envelope_bytes);
//   auto overlay  = check_overlay_signature(*envelope, ctx);
//   auto cosigner = check_cosign(*envelope, *overlay, ctx);
//   auto approver = check_approval(*envelope, *overlay, ctx);
//   // fetch the guard manifest for overlay->payload.sequence, then
//   auto guard    = verify_guard_manifest(guard_bytes, *overlay, ctx);
//
// Every failure is a one-byte FeedCode; error_code_name gives its stable name.

#include "qlm-adopted-feed/feed_code.hpp"
#include "qlm-adopted-feed/file_rules.hpp"
#include "qlm-adopted-feed/guard.hpp"
#include "qlm-adopted-feed/keys.hpp"
#include "qlm-adopted-feed/payload.hpp"
#include "qlm-adopted-feed/result.hpp"
#include "qlm-adopted-feed/signature_chain.hpp"
#include "qlm-adopted-feed/util.hpp"
