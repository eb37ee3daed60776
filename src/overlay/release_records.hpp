#pragma once
// The release-side records of the update state folder: a channel's last verified release
// ("latest-CHANNEL.json"), its rollback floor ("floor-CHANNEL.json") and the release whose files
// are staged beside their targets ("staged.json"). Read strictly (unknown, repeated and missing
// keys refused; the array form in field order accepted), written compact in field order.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/record_codec.hpp"

namespace qlm::overlay {

// One file of a release.
struct PlanFile {
  std::string path;   // relative to the game folder, "/" separators
  std::string role;   // "INTERNAL_SERVER" ... "STARTER"
  std::string group;  // "base", or "dlss" for the optional upscaler files
  std::uint64_t size = 0;
  std::string sha256;                              // lower-case hex of the whole file
  std::optional<std::vector<std::string>> blocks;  // lower-case hex per 1 MiB block, when listed

  friend bool operator==(const PlanFile&, const PlanFile&) = default;
};

struct Release {
  std::uint32_t version = 1;
  std::string channel;
  std::uint64_t sequence = 0;
  std::uint64_t minimum_sequence = 0;
  std::string release_version;
  std::string content_digest;
  std::string guard_sha256;
  std::uint64_t guard_size = 0;
  std::int64_t issued_at = 0;
  std::int64_t expires_at = 0;
  std::int64_t guard_expires_at = 0;
  std::vector<PlanFile> files;
  std::uint32_t informational = 0;
  // Names in capability code order, each once; left out of the file when empty.
  std::vector<std::string> capabilities;

  friend bool operator==(const Release&, const Release&) = default;
};

struct FloorRecord {
  std::uint32_t version = 1;
  std::uint32_t epoch = 1;
  std::uint64_t sequence = 0;
  std::string content_digest;
  std::string guard_sha256;
  std::uint64_t guard_size = 0;
  std::int64_t issued_at = 0;

  friend bool operator==(const FloorRecord&, const FloorRecord&) = default;
};

struct Staged {
  std::uint32_t version = 1;
  std::string channel;
  std::uint64_t sequence = 0;
  std::string content_digest;

  friend bool operator==(const Staged&, const Staged&) = default;
};

}  // namespace qlm::overlay

template <>
struct qlm::app::RecordForm<qlm::overlay::PlanFile> {
  using R = qlm::overlay::PlanFile;
  static constexpr std::string_view name = "PlanFile";
  static constexpr bool strict = true;
  static constexpr auto fields = std::tuple{
      field("path", &R::path), field("role", &R::role),     field("group", &R::group),
      field("size", &R::size), field("sha256", &R::sha256), omitted("blocks", &R::blocks),
  };
};

template <>
struct qlm::app::RecordForm<qlm::overlay::Release> {
  using R = qlm::overlay::Release;
  static constexpr std::string_view name = "Release";
  static constexpr bool strict = true;
  // A missing list reads as empty; null does not read.
  static constexpr auto fields = std::tuple{
      field("version", &R::version),
      field("channel", &R::channel),
      field("sequence", &R::sequence),
      field("minimumSequence", &R::minimum_sequence),
      field("releaseVersion", &R::release_version),
      field("contentDigest", &R::content_digest),
      field("guardSha256", &R::guard_sha256),
      field("guardSize", &R::guard_size),
      field("issuedAt", &R::issued_at),
      field("expiresAt", &R::expires_at),
      field("guardExpiresAt", &R::guard_expires_at),
      field("files", &R::files),
      field("informational", &R::informational),
      omitted_when_default("capabilities", &R::capabilities),
  };
};

template <>
struct qlm::app::RecordForm<qlm::overlay::FloorRecord> {
  using R = qlm::overlay::FloorRecord;
  static constexpr std::string_view name = "FloorRecord";
  static constexpr bool strict = true;
  static constexpr auto fields = std::tuple{
      field("version", &R::version),          field("epoch", &R::epoch),
      field("sequence", &R::sequence),        field("contentDigest", &R::content_digest),
      field("guardSha256", &R::guard_sha256), field("guardSize", &R::guard_size),
      field("issuedAt", &R::issued_at),
  };
};

template <>
struct qlm::app::RecordForm<qlm::overlay::Staged> {
  using R = qlm::overlay::Staged;
  static constexpr std::string_view name = "Staged";
  static constexpr bool strict = true;
  static constexpr auto fields = std::tuple{
      field("version", &R::version),
      field("channel", &R::channel),
      field("sequence", &R::sequence),
      field("contentDigest", &R::content_digest),
  };
};
