#pragma once
// "applied.json": what the last apply put into a game folder. Also the `applied` member of the
// journal, where its files carry no stamps yet.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/record_codec.hpp"

namespace qlm::overlay {

struct AppliedFile {
  std::string path;
  std::string role;
  std::string group;
  std::uint64_t size = 0;
  std::string sha256;
  // Content paks only: last-write time in nanoseconds since 1970, taken at commit.
  std::optional<std::uint64_t> stamp;

  friend bool operator==(const AppliedFile&, const AppliedFile&) = default;
};

struct Applied {
  std::uint32_t version = 1;
  std::string folder;  // the game folder's full path as text, compared byte for byte
  std::string channel;
  std::uint64_t sequence = 0;
  std::uint64_t minimum_sequence = 0;
  std::string release_version;
  std::string content_digest;
  std::int64_t applied_at = 0;
  std::vector<AppliedFile> files;

  friend bool operator==(const Applied&, const Applied&) = default;
};

}  // namespace qlm::overlay

template <>
struct qlm::app::RecordForm<qlm::overlay::AppliedFile> {
  using R = qlm::overlay::AppliedFile;
  static constexpr std::string_view name = "AppliedFile";
  static constexpr bool strict = true;
  static constexpr auto fields = std::tuple{
      field("path", &R::path), field("role", &R::role),     field("group", &R::group),
      field("size", &R::size), field("sha256", &R::sha256), omitted("stamp", &R::stamp),
  };
};

template <>
struct qlm::app::RecordForm<qlm::overlay::Applied> {
  using R = qlm::overlay::Applied;
  static constexpr std::string_view name = "Applied";
  static constexpr bool strict = true;
  static constexpr auto fields = std::tuple{
      field("version", &R::version),
      field("folder", &R::folder),
      field("channel", &R::channel),
      field("sequence", &R::sequence),
      field("minimumSequence", &R::minimum_sequence),
      field("releaseVersion", &R::release_version),
      field("contentDigest", &R::content_digest),
      field("appliedAt", &R::applied_at),
      field("files", &R::files),
  };
};
