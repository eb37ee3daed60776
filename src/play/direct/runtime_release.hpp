#pragma once
// A runtime release of a channel as the direct start uses it: what the runtime step installed,
// or what a local server serves, and the check of one a server answers.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/record_codec.hpp"
#include "files/runtime_target.hpp"

namespace qlm::play {

struct RuntimeArtifact {
  std::string path;
  std::string sha256;
  std::uint64_t size = 0;
};

struct RuntimeRelease {
  std::string version;
  std::string channel;
  std::vector<RuntimeArtifact> files;
  // The runtime update's target list (content paks by their path below the game's root), which
  // the game-file check trusts; not part of the record.
  std::vector<files::RuntimeTarget> targets;
};

// A channel release the direct start may use: its channel, a version of 1 to 64 characters, at
// most 4,096 files with relative paths and 64 lower-case hexadecimal digits each.
bool check_channel_release(const RuntimeRelease& release, std::string_view channel);

}  // namespace qlm::play

template <>
struct qlm::app::RecordForm<qlm::play::RuntimeArtifact> {
  using R = qlm::play::RuntimeArtifact;
  static constexpr std::string_view name = "RuntimeArtifact";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::refused;
  static constexpr auto fields =
      std::tuple{field("path", &R::path), field("sha256", &R::sha256), field("size", &R::size)};
};

template <>
struct qlm::app::RecordForm<qlm::play::RuntimeRelease> {
  using R = qlm::play::RuntimeRelease;
  static constexpr std::string_view name = "RuntimeRelease";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::refused;
  static constexpr auto fields =
      std::tuple{field("version", &R::version), field("channel", &R::channel), field("files", &R::files)};
};
