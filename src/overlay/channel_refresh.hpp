#pragma once
// The feed check: which release of the player's channel the launcher can prove genuine and not
// rolled back. refresh_channel decides the channel and whether asking makes sense, renews the
// module session once after a pre-release 401 and forgets the channel when the feed refuses the
// account; verify_channel_release fetches the signed index and guard manifest, runs every check
// of the signed feed in order, compares the result with the channel's rollback floor and only
// then writes the "floor-" and "latest-" records. Nothing is written unless every check passes.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "overlay/release_records.hpp"
#include "overlay/update_controller.hpp"
#include "qlm-adopted-feed/feed.hpp"

namespace qlm::overlay {

class FeedDocumentFetcher;

struct FeedCheckError {
  enum class Kind : std::uint8_t {
    unavailable = 0,
    unauthorized = 1,
    refused = 2,
    expired = 3,
    rejected = 4,
    state = 5
  };
  Kind kind = Kind::unavailable;
  feed::FeedCode code = feed::code::kOk;  // rejected: the failed check's code
  friend bool operator==(const FeedCheckError&, const FeedCheckError&) = default;
};

enum class FeedCheckOutcome : std::uint8_t { newer = 0, renewed = 1, unchanged = 2 };

struct CheckedRelease {
  Release release;
  FeedCheckOutcome outcome = FeedCheckOutcome::newer;
};

using FeedCheck = std::expected<CheckedRelease, FeedCheckError>;

// "unavailable (network, status, size or parse)", "rejected ADOPTED_ROLLBACK", ...
std::string feed_error_text(const FeedCheckError& error);

// The context every check of the signed feed gets for a channel.
feed::VerifyContext feed_verify_context(const feed::KeyTable& table, std::int64_t now,
                                        feed::ChannelCode channel);

// The new release against the channel's floor: newer, renewed, unchanged, or 74, 75, 76.
[[nodiscard]] std::expected<FeedCheckOutcome, feed::FeedCode> overlay_release_compare(
    const std::optional<FloorRecord>& floor, const Release& release);

[[nodiscard]] FeedCheck verify_channel_release(UpdateController& controller, FeedDocumentFetcher& fetcher,
                                               const feed::KeyTable& table, feed::ChannelCode channel,
                                               std::int64_t now);

// With `use_policy` the channel comes from the backend's policy, otherwise from "channel.json".
[[nodiscard]] FeedCheck refresh_channel(UpdateController& controller, bool use_policy,
                                        std::string_view reason);

}  // namespace qlm::overlay
