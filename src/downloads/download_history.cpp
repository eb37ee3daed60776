/*
 * Keeps a list of finished operations and a second, short list of operations about to finish, each
 * with its own JSON file. Loading checks both files and drops what fails the checks; from then on
 * memory is the truth and a change rewrites the file it concerns. New entries are built by
 * make_entry, which filters the optional parts, and enter the list through insert_locked, which
 * gives the id and enforces the limits. An operation either arrives directly by push or passes
 * through stage and then settle. One mutex guards both lists, and the methods ending in _locked
 * expect their caller to hold it.
 */
#include "downloads/download_history.hpp"

#include <algorithm>

#include "app/json_record_file.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::downloads {
namespace {

constexpr std::string_view kFileName = "history.json";
constexpr std::string_view kStagedFileName = "history-staged.json";
constexpr std::size_t kStagedTags = 8;

bool is_letter_or_digit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Checks one part of a path between slashes. Neither a backslash nor a colon is in the allowed
// set, so Windows separators and drive prefixes are refused along with "." and "..".
bool segment_valid(std::string_view segment) {
  if (segment.empty() || segment == "." || segment == ".." || segment.front() == ' ' ||
      segment.back() == ' ') {
    return false;
  }
  return std::ranges::all_of(segment, [](char c) {
    return is_letter_or_digit(c) || c == ' ' || c == '+' || c == '-' || c == '.' || c == '_';
  });
}

HistoryFile empty_file() { return HistoryFile{}; }

HistoryFile read_file(const std::filesystem::path& folder) {
  const auto path = folder / platform::utf8_path(kFileName);
  std::error_code ec;
  // symlink_status does not follow links, so a link in the file's place counts as no file and
  // yields an empty history.
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec)) || ec) return empty_file();
  const auto size = std::filesystem::file_size(path, ec);
  // The size is checked before parsing, so an oversized file is never loaded into memory.
  if (ec || size > kHistoryReadLimit) return empty_file();
  auto read = app::read_json_file<HistoryFile>(app::JsonFileStore(folder), kFileName);
  // Versions 1 and 2 are both read with the same record; any other number gives an empty history.
  if (!read || !*read || ((*read)->version != 1 && (*read)->version != 2)) return empty_file();
  HistoryFile file = std::move(**read);
  std::vector<Completed> kept;
  for (auto& entry : file.entries) {
    // Entries are stored newest first, so stopping at the limit loses the oldest ones.
    if (kept.size() == kHistoryEntries) break;
    if (download_history_entry_valid(entry)) kept.push_back(std::move(entry));
  }
  file.entries = std::move(kept);
  // The next id must lie above every kept id, whatever the file says: a stored next of 3 with
  // entries 7 and 5 becomes 8. At the largest 64-bit value it stays there instead of wrapping to
  // 0.
  std::uint64_t next = std::max<std::uint64_t>(file.next, 1);
  for (const auto& entry : file.entries) {
    next = std::max(next, entry.id == UINT64_MAX ? UINT64_MAX : entry.id + 1);
  }
  file.next = next;
  // A version 1 file becomes version 2 in memory only; the disk follows at the next write.
  file.version = 2;
  return file;
}

std::vector<StagedEntry> read_staged(const std::filesystem::path& folder) {
  std::vector<StagedEntry> out;
  auto read = app::read_json_file<StagedFile>(app::JsonFileStore(folder), kStagedFileName);
  if (!read || !*read || (*read)->version != 1) return out;
  for (auto& s : (*read)->staged) {
    if (out.size() == kStagedTags) break;
    // An entry without a tag could never be settled, since stage refuses empty tags, so it is
    // dropped here as well.
    if (!s.tag.empty() && download_history_entry_valid(s.entry)) out.push_back(std::move(s));
  }
  return out;
}

// Builds an entry from values that may be partly unusable: a bad version, channel or path is left
// out and the rest is kept. The id stays 0 until insert_locked assigns one. The game id is not
// checked here, so callers check it first.
Completed make_entry(std::string_view game_id, OperationKind kind, std::uint64_t bytes,
                     std::int64_t completed_at, std::optional<std::string> version, HistoryExtras extras) {
  Completed entry;
  entry.game_id = std::string(game_id);
  entry.kind = EntryKind{kind};
  entry.bytes = bytes;
  entry.completed_at = completed_at;
  // Counted before the paths are filtered and cut: 300 changed files give files_changed 300 and at
  // most 200 listed paths. This keeps the count at or above the list's size, which
  // download_history_entry_valid demands on reading.
  entry.files_changed = static_cast<std::uint32_t>(std::min<std::size_t>(extras.files.size(), UINT32_MAX));
  for (auto& path : extras.files) {
    if (entry.files.size() == kHistoryPaths) break;
    if (history_file_path_valid(path)) entry.files.push_back(std::move(path));
  }
  if (version && history_version_valid(*version)) entry.version = std::move(version);
  if (extras.channel && history_channel_valid(*extras.channel)) entry.channel = std::move(extras.channel);
  entry.sequence = extras.sequence;
  return entry;
}

// The id is left out on purpose: a staged entry still has id 0, while its copy in the history has
// a real one.
bool same_operation(const Completed& a, const Completed& b) {
  return a.game_id == b.game_id && a.kind == b.kind && a.completed_at == b.completed_at &&
         a.version == b.version && a.sequence == b.sequence;
}

// A record that cannot be encoded counts as size 0, which ends the trimming loop in insert_locked.
std::size_t compact_size(const HistoryFile& file) {
  auto text = app::encode_json(file);
  return text ? text->size() : 0;
}

}  // namespace

// The full stop is not allowed, which lets download_item_id use it as the separator between game
// and kind.
bool history_game_id_valid(std::string_view game_id) {
  return !game_id.empty() && game_id.size() <= 32 && std::ranges::all_of(game_id, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

bool history_version_valid(std::string_view version) {
  return !version.empty() && version.size() <= 64 && std::ranges::all_of(version, [](char c) {
    return is_letter_or_digit(c) || c == '+' || c == '-' || c == '.' || c == '_';
  });
}

bool history_channel_valid(std::string_view channel) {
  return channel == "dev" || channel == "beta" || channel == "stable";
}

// Walks the path slash by slash. For "data/a.pak" it checks "data", moves start to 5, checks
// "a.pak" and accepts. A leading, doubled or trailing slash produces an empty segment, so absolute
// paths and folder names ending in a slash are refused.
bool history_file_path_valid(std::string_view path) {
  if (path.empty() || path.size() > 200) return false;
  std::size_t start = 0;
  for (;;) {
    const auto slash = path.find('/', start);
    if (!segment_valid(path.substr(start, slash == std::string_view::npos ? path.npos : slash - start)))
      return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

bool download_history_entry_valid(const Completed& entry) {
  return history_game_id_valid(entry.game_id) && (!entry.version || history_version_valid(*entry.version)) &&
         (!entry.channel || history_channel_valid(*entry.channel)) && entry.files.size() <= kHistoryPaths &&
         std::ranges::all_of(entry.files, [](const std::string& p) { return history_file_path_valid(p); }) &&
         entry.files_changed >= entry.files.size();
}

DownloadHistory DownloadHistory::load(std::optional<std::filesystem::path> folder) {
  if (folder) {
    // A write cut short by a kill leaves its temporary behind; nothing writes yet at load.
    const app::JsonFileStore store(*folder);
    store.clear_temporaries(kFileName);
    store.clear_temporaries(kStagedFileName);
  }
  // Both files are read before the folder is moved into the new object.
  HistoryFile file = folder ? read_file(*folder) : empty_file();
  auto staged = folder ? read_staged(*folder) : std::vector<StagedEntry>{};
  return DownloadHistory(std::move(folder), std::move(file), std::move(staged));
}

void DownloadHistory::write_staged_locked() const {
  if (!folder_) return;
  const app::JsonFileStore store(*folder_);
  // No staged entries means no file, rather than a file with an empty list.
  if (staged_.empty()) {
    (void)app::remove_json_file(store, kStagedFileName);
    return;
  }
  StagedFile out;
  out.staged = staged_;
  (void)app::write_json_file(store, kStagedFileName, out);
}

void DownloadHistory::stage(std::string_view tag, std::string_view game_id, OperationKind kind,
                            std::uint64_t bytes, std::int64_t completed_at,
                            std::optional<std::string> version, HistoryExtras extras,
                            std::optional<std::string> folder) {
  if (tag.empty() || !history_game_id_valid(game_id)) return;
  Completed entry = make_entry(game_id, kind, bytes, completed_at, std::move(version), std::move(extras));
  std::lock_guard lock(mutex_);
  // Erasing the tag's old entry first frees its place, so a replacement succeeds even with eight
  // staged. The return below is reached only when nothing was erased, and memory and file still
  // agree.
  std::erase_if(staged_, [&](const StagedEntry& s) { return s.tag == tag; });
  if (staged_.size() == kStagedTags) return;
  staged_.push_back(StagedEntry{std::string(tag), std::move(entry), std::move(folder)});
  write_staged_locked();
}

// Returns a copy, as a reference into the list could dangle once the lock is released.
std::optional<Completed> DownloadHistory::staged(std::string_view tag) const {
  std::lock_guard lock(mutex_);
  for (const auto& s : staged_)
    if (s.tag == tag) return s.entry;
  return std::nullopt;
}

// None means either that the tag is not staged or that its entry was staged without a folder.
std::optional<std::string> DownloadHistory::staged_folder(std::string_view tag) const {
  std::lock_guard lock(mutex_);
  for (const auto& s : staged_)
    if (s.tag == tag) return s.folder;
  return std::nullopt;
}

void DownloadHistory::settle(std::string_view tag, bool completed) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(staged_.begin(), staged_.end(), [&](const StagedEntry& s) { return s.tag == tag; });
  if (it == staged_.end()) return;
  // The entry is moved out before the erase, which invalidates the iterator.
  Completed entry = std::move(it->entry);
  staged_.erase(it);
  // The entry is in the history before the staged copy goes: a kill between them settles again
  // at the next start and finds it there.
  if (completed &&
      std::ranges::none_of(file_.entries, [&](const Completed& e) { return same_operation(e, entry); })) {
    insert_locked(std::move(entry));
    write_locked();
  }
  write_staged_locked();
}

// Expects mutex_ to be held; without a folder the history lives in memory only.
void DownloadHistory::write_locked() const {
  // A failed write leaves the memory as it is; the next change tries again.
  if (folder_) (void)app::write_json_file(app::JsonFileStore(*folder_), kFileName, file_);
}

void DownloadHistory::push(std::string_view game_id, OperationKind kind, std::uint64_t bytes,
                           std::int64_t completed_at, std::optional<std::string> version,
                           HistoryExtras extras) {
  if (!history_game_id_valid(game_id)) return;
  // The entry is built before the lock is taken, so other threads wait only for the insertion and
  // the write.
  Completed entry = make_entry(game_id, kind, bytes, completed_at, std::move(version), std::move(extras));
  std::lock_guard lock(mutex_);
  insert_locked(std::move(entry));
  write_locked();
}

// Puts the entry at the front with a fresh id and cuts the list back to its limits. The written
// limit of 49,152 bytes lies below the read limit of 65,536, because read_file treats a larger
// file as empty.
void DownloadHistory::insert_locked(Completed entry) {
  entry.id = file_.next;
  if (file_.next != UINT64_MAX) ++file_.next;
  file_.entries.insert(file_.entries.begin(), std::move(entry));
  if (file_.entries.size() > kHistoryEntries) file_.entries.resize(kHistoryEntries);
  // Oldest path lists go first, one at a time, until the file fits again.
  while (compact_size(file_) > kHistoryWrittenLimit) {
    // Searching from the back finds the oldest entry that still lists paths. Clearing the list
    // leaves files_changed, so the entry still tells how many files changed and stays valid.
    auto oldest = std::find_if(file_.entries.rbegin(), file_.entries.rend(),
                               [](const Completed& e) { return !e.files.empty(); });
    // With no path lists left there is nothing more to trim, and the loop must end even if the
    // file is still too large.
    if (oldest == file_.entries.rend()) break;
    oldest->files.clear();
  }
}

void DownloadHistory::record(std::string_view game_id, OperationKind kind, std::uint64_t bytes,
                             std::int64_t completed_at, std::optional<std::string> version,
                             HistoryExtras extras) {
  bool present = false;
  {
    std::lock_guard lock(mutex_);
    if (file_.seeded) return;
    // An entry of the same release counts whatever its kind: when this run installed it, the
    // first apply was recorded as an install and the seed would tell the same release again.
    const auto same_release = [&](const Completed& e) {
      // With a sequence, an install of sequence 12 matches a seeded update of sequence 12; without
      // one, the kinds must be equal.
      return extras.sequence ? e.sequence == extras.sequence : e.kind.value == kind;
    };
    present = std::ranges::any_of(file_.entries, [&](const Completed& e) {
      return e.game_id == game_id && e.version == version && same_release(e);
    });
  }
  // The lock above is released by now because push takes the same mutex, which cannot be locked
  // twice by one thread.
  if (!present) push(game_id, kind, bytes, completed_at, std::move(version), std::move(extras));
  std::lock_guard lock(mutex_);
  file_.seeded = true;
  write_locked();
}

void DownloadHistory::clear() {
  std::lock_guard lock(mutex_);
  // Staged entries are not touched, so an operation settled as completed afterwards still appears.
  // Since the next id is kept, ids of removed entries are not given out again.
  file_.entries.clear();
  write_locked();
}

std::vector<Completed> DownloadHistory::entries() const {
  std::lock_guard lock(mutex_);
  return file_.entries;
}

HistoryFile DownloadHistory::file() const {
  std::lock_guard lock(mutex_);
  return file_;
}

}  // namespace qlm::downloads
