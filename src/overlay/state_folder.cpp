#include "overlay/state_folder.hpp"

#include "app/app_data_dir.hpp"
#include "qlm-adopted-feed/feed.hpp"

namespace qlm::overlay {
namespace {

std::string channel_file(std::string_view prefix, feed::ChannelCode channel) {
  const std::string_view name = feed::channel_name(channel);
  if (name.empty()) return {};
  return std::string(prefix) + std::string(name) + ".json";
}

}  // namespace

std::filesystem::path update_state_folder() {
  auto base = app::app_data_dir();
  if (!base) return {};
  return *base / "overlay" / "gravewind";
}

std::string latest_release_file(feed::ChannelCode channel) { return channel_file("latest-", channel); }

std::string floor_record_file(feed::ChannelCode channel) { return channel_file("floor-", channel); }

}  // namespace qlm::overlay
