#include "overlay/channel_refresh.hpp"

#include "app/json_record_file.hpp"
#include "app/log_writer.hpp"
#include "game_modules/module_call.hpp"
#include "overlay/feed_source.hpp"
#include "overlay/release_files.hpp"
#include "overlay/state_folder.hpp"

namespace qlm::overlay {
namespace {

using Kind = FeedCheckError::Kind;

FeedCheckError error_of(Kind kind, feed::FeedCode code = feed::code::kOk) {
  return FeedCheckError{kind, code};
}

// A failed check of the signed feed: an expiry is its own kind, every other code is a rejection.
FeedCheckError check_failure(feed::FeedCode code) {
  return code == feed::code::kExpired ? error_of(Kind::expired) : error_of(Kind::rejected, code);
}

FeedCheckError fetch_failure(const FeedDocumentError& error) {
  if (error.kind == FeedDocumentError::Kind::status && error.status == 401)
    return error_of(Kind::unauthorized);
  if (error.kind == FeedDocumentError::Kind::status && error.status == 403) return error_of(Kind::refused);
  return error_of(Kind::unavailable);
}

std::string name_of(feed::ChannelCode channel) { return std::string(feed::channel_name(channel)); }

bool ready_for(const feed::KeyTable& table, feed::ChannelCode channel, bool signed_off) {
  if (channel != feed::kChannelStable && !signed_off) return false;
  return channel_keys_ready(table, channel);
}

// The channel's floor with its digests checked: state when it cannot be read or decoded. A floor
// of epoch 0 predates epochs and reads as none.
[[nodiscard]] std::expected<std::optional<FloorRecord>, FeedCheckError> read_floor(
    const app::JsonFileStore& store, const std::string& name) {
  auto read = app::read_json_file<FloorRecord>(store, name);
  if (!read) return std::unexpected(error_of(Kind::state));
  std::optional<FloorRecord> floor = std::move(*read);
  if (floor &&
      (!feed::parse_hex32_lower(floor->content_digest) || !feed::parse_hex32_lower(floor->guard_sha256)))
    return std::unexpected(error_of(Kind::state));
  if (floor && floor->epoch == 0) floor.reset();
  return floor;
}

void set_current_channel(UpdateController& controller, std::optional<feed::ChannelCode> channel) {
  auto held = controller.lock();
  controller.view().current_channel = channel;
}

}  // namespace

std::string feed_error_text(const FeedCheckError& error) {
  switch (error.kind) {
    case Kind::unavailable:
      return "unavailable (network, status, size or parse)";
    case Kind::unauthorized:
      return "unauthorized (401)";
    case Kind::refused:
      return "refused";
    case Kind::expired:
      return "expired";
    case Kind::rejected:
      return "rejected " + std::string(feed::error_code_name(error.code));
    case Kind::state:
      return "state";
  }
  return "unavailable (network, status, size or parse)";
}

feed::VerifyContext feed_verify_context(const feed::KeyTable& table, std::int64_t now,
                                        feed::ChannelCode channel) {
  feed::VerifyContext context;
  context.key_table = table;
  context.now = now;
  context.allowed_optional_names = {"AshveilDlss.dll", "nvngx_dlss.dll"};
  context.exempt_roles = {feed::FileRole::Starter, feed::FileRole::Optional};
  context.starter_covered = false;
  context.channel = channel;
  return context;
}

[[nodiscard]] std::expected<FeedCheckOutcome, feed::FeedCode> overlay_release_compare(
    const std::optional<FloorRecord>& floor, const Release& release) {
  if (!floor) return FeedCheckOutcome::newer;
  if (release.sequence > floor->sequence) return FeedCheckOutcome::newer;
  if (release.sequence < floor->sequence) return std::unexpected(feed::code::kRollback);
  // Both sides are 64 lower-case hex digits (the floor's were checked on reading), so the texts
  // compare as the digests do.
  if (release.content_digest != floor->content_digest || release.guard_sha256 != floor->guard_sha256 ||
      release.guard_size != floor->guard_size)
    return std::unexpected(feed::code::kEquivocation);
  if (release.issued_at < floor->issued_at) return std::unexpected(feed::code::kStaleRenewal);
  return release.issued_at == floor->issued_at ? FeedCheckOutcome::unchanged : FeedCheckOutcome::renewed;
}

[[nodiscard]] FeedCheck verify_channel_release(UpdateController& controller, FeedDocumentFetcher& fetcher,
                                               const feed::KeyTable& table, feed::ChannelCode channel,
                                               std::int64_t now) {
  const auto store = controller.store();
  const std::string floor_name = floor_record_file(channel);
  if (floor_name.empty()) return std::unexpected(error_of(Kind::state));
  if (auto floor = read_floor(store, floor_name); !floor) return std::unexpected(floor.error());

  auto index = fetcher.fetch_overlay_index();
  if (!index) return std::unexpected(fetch_failure(index.error()));

  const auto context = feed_verify_context(table, now, channel);
  auto envelope = feed::read_overlay_envelope(feed::as_bytes(*index));
  if (!envelope) return std::unexpected(check_failure(envelope.error()));
  auto overlay = feed::check_overlay_signature(*envelope, context);
  if (!overlay) return std::unexpected(check_failure(overlay.error()));
  if (auto cosigner = feed::check_cosign(*envelope, *overlay, context); !cosigner)
    return std::unexpected(check_failure(cosigner.error()));
  if (auto approver = feed::check_approval(*envelope, *overlay, context); !approver)
    return std::unexpected(check_failure(approver.error()));

  auto guard_bytes = fetcher.fetch_guard_manifest(overlay->payload.guard_sequence);
  if (!guard_bytes) return std::unexpected(fetch_failure(guard_bytes.error()));
  auto guard = feed::verify_guard_manifest(feed::as_bytes(*guard_bytes), *overlay, context);
  if (!guard) return std::unexpected(check_failure(guard.error()));

  // From here to the writes the floor is this check's alone: it is read again, since another
  // check may have moved it while this one fetched, and it only ever moves forward.
  const auto floor_held = controller.floor_lock(channel);
  auto current = read_floor(store, floor_name);
  if (!current) return std::unexpected(current.error());
  const std::optional<FloorRecord>& floor = *current;
  // A later epoch than ours is refused.
  if (floor && floor->epoch > 1)
    return std::unexpected(error_of(Kind::rejected, feed::code::kEpochRegression));

  Release release = release_from_verified(*overlay, *guard);
  auto outcome = overlay_release_compare(floor, release);
  if (!outcome) return std::unexpected(error_of(Kind::rejected, outcome.error()));
  if (guard->expires_at < now) return std::unexpected(error_of(Kind::expired));

  if (!app::write_json_file(store, floor_name, floor_of(release)))
    return std::unexpected(error_of(Kind::state));
  if (!app::write_json_file(store, latest_release_file(channel), release))
    return std::unexpected(error_of(Kind::state));
  return CheckedRelease{std::move(release), *outcome};
}

[[nodiscard]] FeedCheck refresh_channel(UpdateController& controller, bool use_policy,
                                        std::string_view reason) {
  GameUpdateHost& host = controller.host();
  const std::string why(reason);
  auto stop = [&](const std::string& line) -> FeedCheck {
    app::launcher_log("refresh (" + why + "): " + line);
    return std::unexpected(error_of(Kind::unavailable));
  };

  const feed::KeyTable* table = host.key_table();
  if (!table) return stop("no key table; nothing asked");
  const bool signed_off = host.prerelease_signed_off();
  if (!ready_for(*table, feed::kChannelStable, signed_off) &&
      !ready_for(*table, feed::kChannelBeta, signed_off) && !ready_for(*table, feed::kChannelDev, signed_off))
    return stop(std::string("no channel ready (signed_off=") + (signed_off ? "true" : "false") +
                "); nothing asked");
  if (!current_game_folder(controller)) return stop("no Gravewind folder; nothing asked");

  feed::ChannelCode channel = feed::kChannelStable;
  if (use_policy) {
    channel = host.channel_from_policy();
  } else {
    const auto confirmed = host.confirmed_channel();
    if (!confirmed) {
      set_current_channel(controller, std::nullopt);
      return stop("no confirmed channel; nothing asked");
    }
    channel = *confirmed;
  }
  const std::string name = name_of(channel);
  app::launcher_log("refresh (" + why + "): channel=" + name);
  set_current_channel(controller, channel);

  if (!ready_for(*table, channel, signed_off))
    return stop("channel_ready=false for " + name + "; nothing asked");
  auto source = host.feed_sources(channel);
  if (!source) return stop("no feed sources for " + name + "; nothing asked");

  const std::string head = "feed check (" + why + ", " + name + "): ";
  const auto previous = read_latest_release(controller.store(), channel);
  auto succeeded = [&](CheckedRelease checked) -> FeedCheck {
    app::launcher_log(head + "sequence " + std::to_string(checked.release.sequence));
    if (!previous || previous->sequence < checked.release.sequence) {
      auto held = controller.lock();
      controller.view().stale_feed = false;
    }
    host.notify_changed();
    return checked;
  };
  auto forget = [&]() -> FeedCheck {
    app::launcher_log(head + "refused (403, or 401 after a renewal); channel forgotten");
    host.forget_channel();
    set_current_channel(controller, std::nullopt);
    host.notify_changed();
    return std::unexpected(error_of(Kind::refused));
  };
  auto failed = [&](const FeedCheckError& error) -> FeedCheck {
    app::launcher_log(head + "failed: " + feed_error_text(error));
    return std::unexpected(error);
  };

  const bool prerelease = channel != feed::kChannelStable;
  // A pre-release feed carries the module session's bearer; the source is what carries it.
  enum class NotReplaced { not_renewed, no_sources };
  using Carried = std::expected<std::shared_ptr<FeedSource>, NotReplaced>;
  auto call = game_modules::send_with_one_replacement(
      [&] { return Carried(std::move(source)); },
      [&](const std::shared_ptr<FeedSource>& carrier) {
        return verify_channel_release(controller, *carrier, *table, channel, host.now_unix());
      },
      [&](const FeedCheckError& error) {
        if (!prerelease || error.kind != Kind::unauthorized) return game_modules::CredentialAsk::nothing;
        app::launcher_log(head + "401; renewing the module session once");
        return game_modules::CredentialAsk::renew;
      },
      [&](game_modules::CredentialAsk, const std::shared_ptr<FeedSource>&) -> Carried {
        if (!host.renew_feed_session(channel)) return std::unexpected(NotReplaced::not_renewed);
        auto again = host.feed_sources(channel);
        if (!again) return std::unexpected(NotReplaced::no_sources);
        return again;
      });
  if (!call) {
    if (call.error().error == NotReplaced::no_sources) return failed(error_of(Kind::unavailable));
    const bool consent = host.consent_outdated();
    app::launcher_log(head + "the session could not be renewed");
    if (consent) {
      app::launcher_log(head + "refused while the account's consent is outdated; channel kept");
      return std::unexpected(error_of(Kind::unavailable));
    }
    return forget();
  }
  if (call->answer) return succeeded(std::move(*call->answer));
  const FeedCheckError error = call->answer.error();
  if (call->replaced == game_modules::CredentialAsk::renew) {
    if (error.kind == Kind::unauthorized || error.kind == Kind::refused) return forget();
    return failed(error);
  }
  if (prerelease && error.kind == Kind::refused) return forget();
  // The stable feed is public: a 401 there is a refusal of the feed, not of the account.
  if (!prerelease && error.kind == Kind::unauthorized) return std::unexpected(error_of(Kind::refused));
  return failed(error);
}

}  // namespace qlm::overlay
