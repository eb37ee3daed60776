#pragma once
// The history of completed installs, repairs and updates: "history.json" in the application-data
// folder's "downloads" folder, at most 50 entries, newest first, written through the JSON file
// store at every change. Nothing here fails toward its callers: an unreadable file is an empty
// history that the next change replaces, invalid entries are dropped one by one.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/record_codec.hpp"
#include "downloads/download_item.hpp"

namespace qlm::downloads {

inline constexpr std::size_t kHistoryEntries = 50;
inline constexpr std::size_t kHistoryPaths = 200;
inline constexpr std::size_t kHistoryWrittenLimit = 49'152;  // compact JSON after an addition
inline constexpr std::uint64_t kHistoryReadLimit = 65'536;   // larger files are not read

// The kind of an entry: an entry stored without one is an update.
struct EntryKind {
  OperationKind value = OperationKind::update;
  friend bool operator==(const EntryKind&, const EntryKind&) = default;
};

// One completed operation; the same JSON in the file and in the downloads view.
struct Completed {
  std::uint64_t id = 0;
  std::string game_id;
  EntryKind kind;
  std::uint64_t bytes = 0;
  std::int64_t completed_at = 0;
  std::optional<std::string> version;
  std::optional<std::uint64_t> sequence;
  std::optional<std::string> channel;
  std::vector<std::string> files;
  std::uint32_t files_changed = 0;
  friend bool operator==(const Completed&, const Completed&) = default;
};

// The file's record.
struct HistoryFile {
  std::uint32_t version = 2;
  std::uint64_t next = 1;
  bool seeded = false;
  std::vector<Completed> entries;
};

// What an addition may carry beyond the game, kind, bytes, time and version.
struct HistoryExtras {
  std::optional<std::uint64_t> sequence;
  std::vector<std::string> files;
  std::optional<std::string> channel;
};

bool history_game_id_valid(std::string_view game_id);
bool history_version_valid(std::string_view version);
bool history_channel_valid(std::string_view channel);
bool history_file_path_valid(std::string_view path);
bool download_history_entry_valid(const Completed& entry);

// The record of "history-staged.json".
struct StagedEntry {
  std::string tag;
  Completed entry;
  std::optional<std::string> folder;  // absent in records of older launchers
};

class DownloadHistory {
 public:
  // Loads F/"history.json" (F none: kept in memory only).
  static DownloadHistory load(std::optional<std::filesystem::path> folder);

  DownloadHistory(DownloadHistory&& other) noexcept
      : folder_(std::move(other.folder_)), file_(std::move(other.file_)), staged_(std::move(other.staged_)) {}

  // Adds one entry and writes the file; an invalid game id records nothing.
  void push(std::string_view game_id, OperationKind kind, std::uint64_t bytes, std::int64_t completed_at,
            std::optional<std::string> version, HistoryExtras extras = {});
  // The one-time seeding with the overlay release that is already applied: adds the entry unless
  // one for the same game, kind and version exists, and marks the history seeded either way.
  void record(std::string_view game_id, OperationKind kind, std::uint64_t bytes, std::int64_t completed_at,
              std::optional<std::string> version, HistoryExtras extras = {});
  // Removes every entry (`next` and `seeded` stay) and writes the file.
  void clear();

  // An operation's entry, kept in "history-staged.json" under its owner's tag (one per tag, a
  // later one replaces it) from just before the operation's point of no return until the owner
  // settles it: a kill between the operation and its entry then loses neither, and the recovery
  // that finishes the operation adds the entry.
  // `folder`: the folder the operation wrote, kept with the entry for the recovery that judges it.
  void stage(std::string_view tag, std::string_view game_id, OperationKind kind, std::uint64_t bytes,
             std::int64_t completed_at, std::optional<std::string> version, HistoryExtras extras = {},
             std::optional<std::string> folder = std::nullopt);
  std::optional<Completed> staged(std::string_view tag) const;
  std::optional<std::string> staged_folder(std::string_view tag) const;
  // Forgets the staged entry, adding it first when `completed` and the history does not hold it
  // yet (the same game, kind, time, version and sequence): settling twice adds it once.
  void settle(std::string_view tag, bool completed);

  std::vector<Completed> entries() const;
  // A copy of the whole record (tests, diagnostics).
  HistoryFile file() const;
  const std::optional<std::filesystem::path>& folder() const { return folder_; }

 private:
  DownloadHistory(std::optional<std::filesystem::path> folder, HistoryFile file,
                  std::vector<StagedEntry> staged)
      : folder_(std::move(folder)), file_(std::move(file)), staged_(std::move(staged)) {}
  void write_locked() const;
  void write_staged_locked() const;
  void insert_locked(Completed entry);

  std::optional<std::filesystem::path> folder_;
  mutable std::mutex mutex_;
  HistoryFile file_;
  std::vector<StagedEntry> staged_;
};

struct StagedFile {
  std::uint32_t version = 1;
  std::vector<StagedEntry> staged;
};

}  // namespace qlm::downloads

template <>
struct qlm::app::ValueForm<qlm::downloads::EntryKind> {
  using written_as = qlm::downloads::OperationKind;  // its spelling
  static bool read(const JsonNode& n, qlm::downloads::EntryKind& out, std::string& err) {
    return codec_detail::decode(n, out.value, err);
  }
  static nlohmann::ordered_json write(const qlm::downloads::EntryKind& kind) {
    return std::string(qlm::downloads::operation_kind_text(kind.value));
  }
};

template <>
struct qlm::app::RecordForm<qlm::downloads::Completed> {
  using T = qlm::downloads::Completed;
  static constexpr std::string_view name = "Completed";
  static constexpr bool strict = true;
  static constexpr ArrayForm arrays = ArrayForm::refused;
  static constexpr auto fields = std::tuple{
      field("id", &T::id),
      field("gameId", &T::game_id),
      defaulted("kind", &T::kind),
      field("bytes", &T::bytes),
      field("completedAt", &T::completed_at),
      omitted("version", &T::version),
      omitted("sequence", &T::sequence),
      omitted("channel", &T::channel),
      omitted_when_default("files", &T::files),
      omitted_when_default("filesChanged", &T::files_changed),
  };
};

template <>
struct qlm::app::RecordForm<qlm::downloads::HistoryFile> {
  using T = qlm::downloads::HistoryFile;
  static constexpr std::string_view name = "File";
  static constexpr bool strict = true;
  static constexpr ArrayForm arrays = ArrayForm::refused;
  static constexpr auto fields = std::tuple{field("version", &T::version), field("next", &T::next),
                                            defaulted("seeded", &T::seeded), field("entries", &T::entries)};
};

template <>
struct qlm::app::RecordForm<qlm::downloads::StagedEntry> {
  using T = qlm::downloads::StagedEntry;
  static constexpr std::string_view name = "StagedEntry";
  static constexpr bool strict = true;
  static constexpr ArrayForm arrays = ArrayForm::refused;
  static constexpr auto fields =
      std::tuple{field("tag", &T::tag), field("entry", &T::entry), omitted("folder", &T::folder)};
};

template <>
struct qlm::app::RecordForm<qlm::downloads::StagedFile> {
  using T = qlm::downloads::StagedFile;
  static constexpr std::string_view name = "StagedFile";
  static constexpr bool strict = true;
  static constexpr ArrayForm arrays = ArrayForm::refused;
  static constexpr auto fields = std::tuple{field("version", &T::version), field("staged", &T::staged)};
};
