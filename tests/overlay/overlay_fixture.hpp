#pragma once
// A game folder with an earlier overlay applied, and the next release staged beside it: the
// "before" and "after" states that every apply, interruption and recovery must end in wholly.
//
// Before (sequence 1): Ashveil.dll v1, winmm.dll, the admission key and one pak, all written by
// the overlay (in the ledger), and a leftover ".qlmbak" of the last commit listed in backups.json.
// After (sequence 2): Ashveil.dll v2 (replaced), winmm.dll unchanged, AshveilTransport.dll added,
// the admission key dropped (moved aside), the pak replaced; the upscaler file is left out.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "app/json_record_file.hpp"
#include "overlay/applied_record.hpp"
#include "overlay/journal_record.hpp"
#include "overlay/ledger_record.hpp"
#include "overlay/release_records.hpp"
#include "overlay/state_folder.hpp"
#include "qlm-adopted-feed/feed.hpp"

namespace qlm::overlay {

// Records print as their JSON in test messages.
template <typename T>
requires app::Record<T>
void PrintTo(const T& value, std::ostream* os) { *os << app::encode_json(value).value_or("<not writable>"); }

}  // namespace qlm::overlay

namespace qlm::overlay::fixture {

inline std::string sha256_hex(const std::string& data) {
  return feed::hex_lower(feed::sha256_digest(feed::as_bytes(data)));
}

inline void put_file(const std::filesystem::path& path, const std::string& data) {
  namespace fs = std::filesystem;
  fs::create_directories(path.parent_path());
  {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return;
    f.write(data.data(), static_cast<std::streamsize>(data.size()));
  }
  // 0644 whatever the umask: only the owner may write (on Windows: not read-only).
  std::error_code ec;
  fs::permissions(
      path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
      ec);
}

inline std::optional<std::string> get_file(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec))) return std::nullopt;
  std::ifstream f(path, std::ios::binary);
  if (!f) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline constexpr const char* kAshveil = "Morrow/Binaries/Win64/Ashveil.dll";
inline constexpr const char* kProxy = "Morrow/Binaries/Win64/winmm.dll";
inline constexpr const char* kTransport = "Morrow/Binaries/Win64/AshveilTransport.dll";
inline constexpr const char* kAdmission = "Morrow/Binaries/Win64/p2p-admission-public.xy";
inline constexpr const char* kPak = "Morrow/Content/Paks/zzz_ashveil_trade_P.pak";
inline constexpr const char* kUpscaler = "Morrow/Binaries/Win64/AshveilDlss.dll";

// Every path whose content the two states fix; none means absent.
using FolderState = std::map<std::string, std::optional<std::string>>;

inline FolderState before_state() {
  return {{kAshveil, "ashveil v1"},         {kProxy, "proxy"},        {kTransport, std::nullopt},
          {kAdmission, "admission key v1"}, {kPak, "pak v1 content"}, {kUpscaler, std::nullopt}};
}

inline FolderState after_state() {
  return {{kAshveil, "ashveil v2 ......"},
          {kProxy, "proxy"},
          {kTransport, "transport v2"},
          {kAdmission, std::nullopt},
          {kPak, "pak v2 content, a little longer"},
          {kUpscaler, std::nullopt}};
}

inline PlanFile plan(const std::string& path, const std::string& role, const std::string& group,
                     const std::string& content) {
  return PlanFile{path, role, group, content.size(), sha256_hex(content), std::nullopt};
}

inline Release release_v2() {
  const auto after = after_state();
  Release r;
  r.channel = "stable";
  r.sequence = 2;
  r.minimum_sequence = 1;
  r.release_version = "2.0";
  r.content_digest = std::string(64, '2');
  r.guard_sha256 = std::string(64, 'b');
  r.guard_size = 100;
  r.issued_at = 1700000000;
  r.expires_at = 1900000000;
  r.guard_expires_at = 1900000000;
  r.files = {plan(kAshveil, "INTERNAL_SERVER", "base", *after.at(kAshveil)),
             plan(kProxy, "UDP_PROXY", "base", *after.at(kProxy)),
             plan(kTransport, "TRANSPORT_MODULE", "base", *after.at(kTransport)),
             plan(kPak, "CONTENT_PAK", "base", *after.at(kPak)),
             plan(kUpscaler, "OPTIONAL", "dlss", "upscaler v2")};
  return r;
}

inline Applied applied_v1(const std::string& folder) {
  const auto before = before_state();
  Applied a{1, folder, "stable", 1, 1, "1.0", std::string(64, '1'), 1600000000, {}};
  for (const char* p : {kAshveil, kProxy, kAdmission, kPak}) {
    const std::string role = p == std::string(kPak) ? "CONTENT_PAK" : "INTERNAL_SERVER";
    a.files.push_back(
        AppliedFile{p, role, "base", before.at(p)->size(), sha256_hex(*before.at(p)), std::nullopt});
  }
  return a;
}

inline Ledger ledger_v1() {
  const auto before = before_state();
  Ledger l;
  for (const char* p : {kAshveil, kProxy, kAdmission, kPak})
    l.files.push_back({p, sha256_hex(*before.at(p))});
  return l;
}

// The ledger that the apply of release_v2 over the before state commits.
inline Ledger ledger_v2() {
  const auto after = after_state();
  Ledger l;
  for (const char* p : {kAshveil, kProxy, kTransport, kPak}) l.files.push_back({p, sha256_hex(*after.at(p))});
  return l;
}

inline std::vector<std::string> backups_v2() { return {kAshveil, kAdmission, kPak}; }  // byte order

struct Folders {
  std::filesystem::path game;
  std::filesystem::path state;
};

// Lays out the before state with release_v2 staged.
inline void make_before(const Folders& f) {
  for (const auto& [path, content] : before_state())
    if (content) put_file(f.game / path, *content);
  // The game's own files, which no release touches.
  put_file(f.game / "Morrow/Binaries/Win64/Gravewind-Win64-Shipping.exe", "the game");
  put_file(f.game / "Morrow/Content/Paks/Morrow_0-WindowsClient.pak", "base content");
  // A copy left by the last commit, listed for clean-up.
  put_file(f.game / (std::string(kProxy) + ".qlmbak"), "proxy v0");
  const auto after = after_state();
  for (const char* p : {kAshveil, kTransport, kPak})
    put_file(f.game / (std::string(p) + ".qlmnew"), *after.at(p));
  // The proxy is unchanged and needs no staged copy; neither does the left-out upscaler.
  const app::JsonFileStore store(f.state);
  (void)app::write_json_file(store, kAppliedFile, applied_v1(f.game.string()));
  (void)app::write_json_file(store, kLedgerFile, ledger_v1());
  (void)app::write_json_file(store, kBackupsFile, Backups{1, 1, {kProxy}});
  (void)app::write_json_file(store, kStagedFile, Staged{1, "stable", 2, std::string(64, '2')});
}

inline FolderState read_state(const Folders& f) {
  FolderState out;
  for (const auto& [path, _] : before_state()) out[path] = get_file(f.game / path);
  return out;
}

// Every ".qlmbak" below the game folder, as the relative paths of the files they back up.
inline std::vector<std::string> backup_copies(const Folders& f) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(f.game)) {
    const std::string rel = std::filesystem::relative(e.path(), f.game).generic_string();
    if (rel.ends_with(".qlmbak")) out.push_back(rel.substr(0, rel.size() - 7));
  }
  return out;
}

// Empty when the folder and its records are wholly in the before or the after state and every
// backup copy is listed; otherwise what is wrong. `after` tells which state it found.
inline std::string whole_state_fault(const Folders& f, bool& after) {
  const app::JsonFileStore store(f.state);
  if (app::json_file_exists(store, kJournalFile)) return "a journal is left";
  const FolderState now = read_state(f);
  after = now == after_state();
  if (!after && now != before_state()) {
    std::string text = "a mixed folder:";
    for (const auto& [path, content] : now) text += " " + path + "=" + content.value_or("<absent>");
    return text;
  }
  auto applied = app::read_json_file<Applied>(store, kAppliedFile);
  auto ledger = app::read_json_file<Ledger>(store, kLedgerFile);
  if (!applied || !*applied || !ledger || !*ledger) return "applied.json or ledger.json unreadable";
  if (after) {
    if ((*applied)->sequence != 2 || (*applied)->files.size() != 4)
      return "applied.json is not the new release";
    if (**ledger != ledger_v2()) return "ledger.json is not the new ledger";
    if (app::json_file_exists(store, kStagedFile)) return "staged.json is left after the commit";
    // Every file the commit moved aside is kept as its earlier content until the game starts.
    const auto before = before_state();
    for (const auto& path : backups_v2())
      if (get_file(f.game / (path + ".qlmbak")) != before.at(path)) return "no backup of the earlier " + path;
  } else {
    if (**applied != applied_v1(f.game.string())) return "applied.json is not the earlier record";
    if (**ledger != ledger_v1()) return "ledger.json is not the earlier ledger";
  }
  const auto copies = backup_copies(f);
  auto backups = app::read_json_file<Backups>(store, kBackupsFile);
  if (!backups) return "backups.json unreadable";
  for (const auto& copy : copies) {
    const bool listed = *backups && std::find((*backups)->paths.begin(), (*backups)->paths.end(), copy) !=
                                        (*backups)->paths.end();
    if (!listed) return "an unlisted backup copy: " + copy;
  }
  return {};
}

}  // namespace qlm::overlay::fixture
