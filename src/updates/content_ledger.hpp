#pragma once
// The content-pak record: which content paks the launcher placed in which game folder, kept in
// installed-content-paks.json in the QUILLMOR folder of the local data folder. It never makes a
// flow fail: an unreadable record reads as empty and a failed write is dropped.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/record_codec.hpp"
#include "updates/runtime_manifest.hpp"

namespace qlm::updates {

inline constexpr std::string_view kContentLedgerFile = "installed-content-paks.json";

// Game folder key (the folder's path with ASCII letters lower-cased) -> the pak paths placed
// there, in recording order; keys in no particular order.
struct PakInstalls {
  std::vector<std::pair<std::string, std::vector<std::string>>> folders;
  friend bool operator==(const PakInstalls&, const PakInstalls&) = default;
};

struct ContentLedger {
  PakInstalls installs;
  friend bool operator==(const ContentLedger&, const ContentLedger&) = default;
};

// QUILLMOR/installed-content-paks.json in the local data folder (LOCALAPPDATA, else the XDG data
// folder, as the rest of the launcher); none when no such folder can be resolved.
std::optional<std::filesystem::path> content_ledger_path();

ContentLedger read_content_ledger(const std::optional<std::filesystem::path>& path);
void write_content_ledger(const std::optional<std::filesystem::path>& path, const ContentLedger& ledger);

// Adds the path under the binaries folder's game folder key (none: nothing), once (ASCII case ignored).
void record_installed_pak(const std::filesystem::path& binaries, std::string_view pak_path,
                          ContentLedger& ledger);
// The recorded paths of that game folder the manifest no longer lists.
std::vector<std::string> stale_content_paks(const std::filesystem::path& binaries,
                                            const RuntimeManifest& manifest, const ContentLedger& ledger);
// Removes them from the record (their files stay: the record proves the launcher placed a pak
// once, not that the file there is still that pak).
void prune_stale_content_paks(const std::filesystem::path& binaries, const RuntimeManifest& manifest,
                              ContentLedger& ledger);

}  // namespace qlm::updates

template <>
struct qlm::app::ValueForm<qlm::updates::PakInstalls> {
  static bool read(const JsonNode& node, qlm::updates::PakInstalls& out, std::string& err);
  static nlohmann::ordered_json write(const qlm::updates::PakInstalls& value);
};

template <>
struct qlm::app::RecordForm<qlm::updates::ContentLedger> {
  using R = qlm::updates::ContentLedger;
  static constexpr std::string_view name = "ContentLedger";
  static constexpr bool strict = false;
  static constexpr auto fields = std::tuple{field("installs", &R::installs)};
};
