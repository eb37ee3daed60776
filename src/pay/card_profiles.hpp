#pragma once
// The card window's web-view profiles: a new folder with a random name for every window,
// removed in the background once the window is gone, and swept at start-up when an earlier run
// could not remove it. Removal never follows a link: a link inside the tree is removed itself,
// never what it points at.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include <optional>

#include "framework/app.hpp"
#include "platform/folder_listing.hpp"

namespace qlm::pay {

inline constexpr std::string_view kCardProfilesFolder = "card-webview";
inline constexpr std::chrono::seconds kProfileRemovalLimit{30};
inline constexpr std::chrono::milliseconds kProfileRemovalPause{500};

// `card-webview` under the local application-data folder; none when that cannot be resolved.
std::optional<std::filesystem::path> card_webview_root(const fw::App& app);
// The root joined with 32 random lower-case hexadecimal characters. Creates nothing.
std::optional<std::filesystem::path> card_profile_dir(const fw::App& app);

// Removes the tree without following links, retrying until it is gone or `limit` passed. True
// once the path no longer exists; a path whose attributes cannot be read for another reason is
// not gone.
bool remove_dir_with_retry(const std::filesystem::path& path, std::chrono::milliseconds limit,
                           std::chrono::milliseconds pause);
// A detached thread removes the folder, logging "card window CARD_DATA_NOT_REMOVED" when it
// cannot within 30 s.
void remove_card_profile_later(const std::filesystem::path& folder);

// An entry of the root that is a profile folder: 32 lower-case hexadecimal characters, a real
// directory (not a link); an entry whose attributes cannot be read is none.
std::optional<std::filesystem::path> is_stale_card_profile(const std::filesystem::path& entry);

// A folder's entries in listing order ("." and ".." left out), each its name or none for an entry
// that could not be read; none when the listing cannot be started.
using platform::FolderListing;
using platform::list_folder_entries;
using FolderLister = std::function<std::optional<FolderListing>(const std::filesystem::path&)>;

// The start-up sweep of the root, one watchdog per stale folder; a root that is a link is not
// entered, and an entry that cannot be read is skipped, the sweep going on with the next.
void remove_stale_card_profiles_in(const std::filesystem::path& root,
                                   const FolderLister& list = list_folder_entries);
void remove_stale_card_profiles(const fw::App& app);

}  // namespace qlm::pay
