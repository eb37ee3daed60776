#pragma once
// "journal.json", the intent of one apply, written before the first game file is touched and
// removed as the last act of its commit; and "backups.json", the ".qlmbak" copies the last commit
// left beside their targets.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/record_codec.hpp"
#include "overlay/applied_record.hpp"
#include "overlay/ledger_record.hpp"

namespace qlm::overlay {

struct JournalFile {
  std::string path;
  std::string staged_sha256;                // what the ".qlmnew" holds and the file holds once placed
  std::optional<std::string> prior_sha256;  // the file before the apply; none when there was none

  friend bool operator==(const JournalFile&, const JournalFile&) = default;
};

// A file that left the release, with the content the ledger recorded for it.
using JournalRemoval = LedgerEntry;

struct Journal {
  std::uint32_t version = 1;
  std::uint64_t sequence = 0;
  std::vector<JournalFile> files;
  std::vector<JournalRemoval> removals;
  Applied applied;
  Ledger ledger;

  friend bool operator==(const Journal&, const Journal&) = default;
};

struct Backups {
  std::uint32_t version = 1;
  std::uint64_t sequence = 0;
  std::vector<std::string> paths;  // byte order, each once

  friend bool operator==(const Backups&, const Backups&) = default;
};

}  // namespace qlm::overlay

template <>
struct qlm::app::RecordForm<qlm::overlay::JournalFile> {
  using R = qlm::overlay::JournalFile;
  static constexpr std::string_view name = "JournalFile";
  static constexpr bool strict = true;
  // The prior digest is always written (null when none); the array form needs all three values.
  static constexpr ArrayForm arrays = ArrayForm::exact;
  static constexpr auto fields = std::tuple{
      field("path", &R::path),
      field("stagedSha256", &R::staged_sha256),
      field("priorSha256", &R::prior_sha256),
  };
};

template <>
struct qlm::app::RecordForm<qlm::overlay::Journal> {
  using R = qlm::overlay::Journal;
  static constexpr std::string_view name = "Journal";
  static constexpr bool strict = true;
  static constexpr auto fields = std::tuple{
      field("version", &R::version),   field("sequence", &R::sequence), field("files", &R::files),
      field("removals", &R::removals), field("applied", &R::applied),   field("ledger", &R::ledger),
  };
};

template <>
struct qlm::app::RecordForm<qlm::overlay::Backups> {
  using R = qlm::overlay::Backups;
  static constexpr std::string_view name = "Backups";
  static constexpr bool strict = true;
  static constexpr auto fields = std::tuple{
      field("version", &R::version),
      field("sequence", &R::sequence),
      field("paths", &R::paths),
  };
};
