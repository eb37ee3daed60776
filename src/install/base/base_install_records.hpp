/*
 * Holds plain data plus the tables that give it its text form. Each enum has an EnumForm
 * specialisation whose spellings follow the order of the enumerators, and each record has a
 * RecordForm specialisation that pairs an outside key with a member pointer. A new enumerator or
 * field therefore needs an entry in its table as well as in the type. The mode's spellings reach
 * the pending file too, since that record contains the mode.
 */
#pragma once
// The records of the base install: its mode and state, the phase of a run, the progress record
// (the snapshot, the "game-install-progress" payload and the reply of the install commands), the
// pending record of base-install.json and the pending part of the install overview.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/record_codec.hpp"

namespace qlm::install {

enum class InstallMode : std::uint8_t { install = 0, repair = 1 };
enum class InstallState : std::uint8_t { running = 0, pausing = 1, paused = 2, failed = 3, done = 4 };
// install_base_files moves through these in ascending order; a run that needs no download still
// passes allocating and downloading on its way to verifying.
enum class InstallPhase : std::uint8_t {
  preparing = 0,
  checking = 1,
  allocating = 2,
  downloading = 3,
  verifying = 4,
  finishing = 5
};

inline constexpr std::string_view kBaseVersion = "1.14.7";
inline constexpr std::string_view kBaseInstallFile = "base-install.json";

struct BaseInstallProgress {
  InstallState state = InstallState::running;
  InstallMode mode = InstallMode::install;
  std::string game_dir;
  InstallPhase phase = InstallPhase::preparing;
  // Counted over the whole file list, not just over the files to fetch: with 100 bytes listed and
  // 30 of them missing, the downloading phase starts at 70 of 100.
  std::uint64_t download_done = 0;
  std::uint64_t download_total = 0;
  std::uint64_t hash_done = 0;
  std::uint64_t hash_total = 0;
  std::uint64_t chunks_done = 0;
  std::uint64_t chunks_total = 0;
  double speed = 0;
  std::optional<std::uint64_t> eta_seconds;
  // Files still waiting for a good copy: set after the check pass, then updated once a download
  // round ends, not after each file.
  std::uint64_t files_bad = 0;
  // Counts from zero, so the three download rounds show as 0, 1 and 2.
  std::uint64_t round = 0;
  std::string cdn;
  std::optional<std::string> error;
  friend bool operator==(const BaseInstallProgress&, const BaseInstallProgress&) = default;
};

// base-install.json: all three keys, once each, nothing else.
struct PendingInstall {
  std::uint32_t version = 1;
  std::string game_dir;
  InstallMode mode = InstallMode::install;
  friend bool operator==(const PendingInstall&, const PendingInstall&) = default;
};

struct PendingInstallView {
  std::string game_dir;
  InstallMode mode = InstallMode::install;
  std::uint64_t download_done = 0;
  std::uint64_t download_total = 0;
};

}  // namespace qlm::install

// The position is the numeric value: 0 is install and 1 is repair. A changed spelling would also
// no longer match a base-install.json written before the change.
template <>
struct qlm::app::EnumForm<qlm::install::InstallMode> {
  static constexpr std::array<std::string_view, 2> spellings{"install", "repair"};
};
template <>
struct qlm::app::EnumForm<qlm::install::InstallState> {
  static constexpr std::array<std::string_view, 5> spellings{"running", "pausing", "paused", "failed",
                                                             "done"};
};
template <>
struct qlm::app::EnumForm<qlm::install::InstallPhase> {
  static constexpr std::array<std::string_view, 6> spellings{"preparing",   "checking",  "allocating",
                                                             "downloading", "verifying", "finishing"};
};

template <>
struct qlm::app::RecordForm<qlm::install::BaseInstallProgress> {
  using P = qlm::install::BaseInstallProgress;
  static constexpr std::string_view name = "BaseInstallProgress";
  static constexpr bool strict = false;
  static constexpr auto fields = std::tuple{
      field("state", &P::state),
      field("mode", &P::mode),
      field("gameDir", &P::game_dir),
      field("phase", &P::phase),
      field("downloadDone", &P::download_done),
      field("downloadTotal", &P::download_total),
      field("hashDone", &P::hash_done),
      field("hashTotal", &P::hash_total),
      field("chunksDone", &P::chunks_done),
      field("chunksTotal", &P::chunks_total),
      field("speed", &P::speed),
      field("etaSeconds", &P::eta_seconds),
      field("filesBad", &P::files_bad),
      field("round", &P::round),
      field("cdn", &P::cdn),
      field("error", &P::error),
  };
};

template <>
struct qlm::app::RecordForm<qlm::install::PendingInstall> {
  using P = qlm::install::PendingInstall;
  static constexpr std::string_view name = "Pending";
  // The strict form and the refused arrays apply to this record alone; the two others are
  // non-strict and leave the array form unset.
  static constexpr bool strict = true;
  static constexpr ArrayForm arrays = ArrayForm::refused;
  static constexpr auto fields = std::tuple{
      field("version", &P::version),
      field("gameDir", &P::game_dir),
      field("mode", &P::mode),
  };
};

template <>
struct qlm::app::RecordForm<qlm::install::PendingInstallView> {
  using P = qlm::install::PendingInstallView;
  static constexpr std::string_view name = "PendingInstallView";
  static constexpr bool strict = false;
  static constexpr auto fields = std::tuple{
      field("gameDir", &P::game_dir),
      field("mode", &P::mode),
      field("downloadDone", &P::download_done),
      field("downloadTotal", &P::download_total),
  };
};
