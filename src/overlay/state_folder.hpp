#pragma once
// The update state folder ("overlay/gravewind" in the application-data folder) and the names of
// the records it holds.
#include <filesystem>
#include <string>
#include <string_view>

#include "qlm-adopted-feed/feed.hpp"

namespace qlm::overlay {

inline constexpr std::string_view kStagedFile = "staged.json";
inline constexpr std::string_view kJournalFile = "journal.json";
inline constexpr std::string_view kAppliedFile = "applied.json";
inline constexpr std::string_view kLedgerFile = "ledger.json";
inline constexpr std::string_view kBackupsFile = "backups.json";
inline constexpr std::string_view kChannelFile = "channel.json";

// The folder, or the empty path when the application-data folder cannot be had (the records
// then read as missing and fail to write).
std::filesystem::path update_state_folder();

// "latest-" + channel name + ".json"; empty for an unknown channel code.
std::string latest_release_file(feed::ChannelCode channel);
// "floor-" + channel name + ".json"; empty for an unknown channel code.
std::string floor_record_file(feed::ChannelCode channel);

}  // namespace qlm::overlay
