#pragma once
// A release record from a verified overlay, and the lookups over its file list.
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "app/json_file_store.hpp"
#include "files/verified_download.hpp"
#include "overlay/release_records.hpp"
#include "qlm-adopted-feed/feed.hpp"

namespace qlm::overlay {

// One PlanFile per payload file entry, in payload order.
std::vector<PlanFile> release_plan_files(std::span<const feed::OverlayFile> files);

// What the download engine must fetch for a plan file.
files::WantedFile wanted_file(const PlanFile& file);

// The known capability names of a payload, in capability code order, each once.
std::vector<std::string> release_capability_names(const feed::OverlayPayload& payload);

// The release record of an overlay and its guard manifest that passed every check.
Release release_from_verified(const feed::VerifiedOverlay& overlay, const feed::VerifiedGuard& guard);

// The floor that a newly recorded release sets for its channel (epoch 1).
FloorRecord floor_of(const Release& release);

// The staged record of a release whose files are all downloaded.
Staged staged_of(const Release& release);

// The files of the upscaler group ("dlss", exactly), in release order.
std::vector<const PlanFile*> release_dlss_files(const Release& release);

// The first file whose path equals `path` ignoring ASCII case.
const PlanFile* find_plan_entry(const Release& release, std::string_view path);

// The channel's last verified release; none when missing and also when unreadable.
std::optional<Release> read_latest_release(const app::JsonFileStore& state, feed::ChannelCode channel);

}  // namespace qlm::overlay
