#pragma once
// Everything the update controller asks about the game and its surroundings, through one
// interface: the game folder and its trust, whether the game runs, the time, the release channel,
// the feed, the keys, the player's choices, free space, the change gate, the interface and the
// download queue. Every operation answers a value; failures become the conservative answer.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "downloads/download_item.hpp"
#include "qlm-adopted-feed/keys.hpp"
#include "servers/change_gate.hpp"

namespace qlm::overlay {

class FeedSource;

// The player's update choices, set by the `game_update_prefs` command and read through the host.
struct UpdateSettings {
  std::atomic<std::uint64_t> speed_limit{0};  // bytes per second, 0 = none
  std::atomic<bool> auto_update{true};
  std::atomic<bool> dlss_override{false};
};

// A finished update, as the download history records it.
struct HistorySummary {
  downloads::OperationKind kind = downloads::OperationKind::update;
  std::uint64_t bytes = 0;
  std::string version;
  std::uint64_t sequence = 0;
  std::string channel;
  std::vector<std::string> files;
  // The apply's time, which its applied record carries too.
  std::int64_t completed_at = 0;
  friend bool operator==(const HistorySummary&, const HistorySummary&) = default;
};

class GameUpdateHost {
 public:
  virtual ~GameUpdateHost() = default;
  // The game folder, when the state folder was resolved.
  virtual std::optional<std::filesystem::path> game_folder() = 0;
  // The folder and its starter files pass the folder trust check.
  virtual bool game_folder_trusted(const std::filesystem::path& folder) = 0;
  // The game runs as far as the play flow and the process list can tell.
  virtual bool game_busy() = 0;
  // Whole seconds since 1970 UTC; 0 before 1970.
  virtual std::int64_t now_unix() = 0;
  // The channel the game backend's policy gives the account; stable on every failure.
  virtual feed::ChannelCode channel_from_policy() = 0;
  // The channel that "channel.json" confirms for the signed-in account, or none.
  virtual std::optional<feed::ChannelCode> confirmed_channel() = 0;
  // Empties the policy cache and removes "channel.json".
  virtual void forget_channel() = 0;
  // Whether the module session was renewed for that channel's feed.
  virtual bool renew_feed_session(feed::ChannelCode channel) = 0;
  virtual bool consent_outdated() = 0;
  // The channel's feed (documents and files), or none.
  virtual std::shared_ptr<FeedSource> feed_sources(feed::ChannelCode channel) = 0;
  // The trusted key table, or none when it failed its checks.
  virtual const feed::KeyTable* key_table() = 0;
  virtual bool dlss_chosen() = 0;
  virtual bool auto_update_allowed() = 0;
  virtual std::uint64_t speed_limit() = 0;
  virtual std::optional<std::uint64_t> free_space(const std::filesystem::path& folder) = 0;
  // The process-wide change gate, taken without waiting; none when it is held.
  virtual std::optional<servers::ChangeGate::Permit> take_change_gate() = 0;
  // Tells the interface (`game-update-changed`), then samples the downloads graph and runs a
  // queue pass. Never called with the controller's lock held.
  virtual void notify_changed() = 0;
  // The download queue's turn for the game update.
  virtual bool queue_turn() = 0;
  // An apply's entry, kept from before its journal until it is settled (a later one replaces
  // it), so a kill between the apply and its entry loses neither.
  virtual void stage_history(const HistorySummary& summary) = 0;
  virtual std::optional<HistorySummary> staged_history() = 0;
  // Forgets the staged entry, adding it first when `completed` (once, however often settled).
  virtual void settle_history(bool completed) = 0;
  // Whether the beta and dev channels may be used when the key table serves them.
  virtual bool prerelease_signed_off() = 0;
};

}  // namespace qlm::overlay
