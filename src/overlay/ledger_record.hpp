#pragma once
// "ledger.json": the files the overlay itself wrote into the game folder, with the digest each
// had when written. A file that leaves the release is moved aside only while it still holds that
// digest. The pair (path, digest) is also the journal's removal entry.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "app/record_codec.hpp"

namespace qlm::overlay {

struct LedgerEntry {
  std::string path;
  std::string sha256;

  friend bool operator==(const LedgerEntry&, const LedgerEntry&) = default;
};

struct Ledger {
  std::uint32_t version = 1;
  std::vector<LedgerEntry> files;

  friend bool operator==(const Ledger&, const Ledger&) = default;
};

}  // namespace qlm::overlay

template <>
struct qlm::app::RecordForm<qlm::overlay::LedgerEntry> {
  using R = qlm::overlay::LedgerEntry;
  static constexpr std::string_view name = "LedgerEntry";
  static constexpr bool strict = true;
  static constexpr auto fields = std::tuple{field("path", &R::path), field("sha256", &R::sha256)};
};

template <>
struct qlm::app::RecordForm<qlm::overlay::Ledger> {
  using R = qlm::overlay::Ledger;
  static constexpr std::string_view name = "Ledger";
  static constexpr bool strict = true;
  static constexpr auto fields = std::tuple{field("version", &R::version), field("files", &R::files)};
};
