/*
 * Makes and prunes the session folders and fills them with a log, a record and copies of the port
 * logs. A launch id from new_session_log_folder names the folder that create_session_log_folder
 * makes, and the writers then take that folder's path. Both record types pass through write_record
 * into the same file, so the later one replaces the earlier. The only state kept between calls is
 * the counter behind the ids. Failures are returned as codes or texts where the caller needs them,
 * while pruning and copying skip the entry concerned and go on.
 */
#include "launch/logs/session_logs.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

#include "app/log_text.hpp"
#include "app/log_writer.hpp"
#include "app/session_history.hpp"
#include "platform/atomic_file.hpp"
#include "platform/file_at.hpp"
#include "platform/plain_file.hpp"
#include "platform/process_facts.hpp"
#include "platform/sha256_stream.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::launch {
namespace {

// Holds what is known at the start; its keys are a subset of those in LaunchSessionRecord, which
// later takes its place in the file.
struct FirstSessionRecord {
  std::string auth_scope;
  std::optional<std::string> install_dir;
  std::string launch_session_id;
};

}  // namespace
}  // namespace qlm::launch

// The specialization has to stand outside qlm::launch, in a namespace that encloses qlm::app,
// which is why the namespace is closed above and opened again below.
template <>
struct qlm::app::RecordForm<qlm::launch::FirstSessionRecord> {
  using R = qlm::launch::FirstSessionRecord;
  static constexpr std::string_view name = "FirstSessionRecord";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::refused;
  static constexpr auto fields =
      std::tuple{field("authScope", &R::auth_scope), omitted("installDir", &R::install_dir),
                 field("launchSessionId", &R::launch_session_id)};
};

namespace qlm::launch {
namespace {

constexpr std::string_view kPortLogPrefix = "ashveil_dll_port";

// Encodes first and writes second, so a record that cannot be encoded leaves the existing file as
// it was. The atomic write keeps a reader from finding half a record.
template <class R>
[[nodiscard]] std::expected<void, std::string> write_record(const std::filesystem::path& folder,
                                                            const R& record) {
  auto text = app::encode_json(record, app::Layout::indented);
  if (!text) return std::unexpected(text.error().message);
  return platform::write_file_atomically(folder / platform::utf8_path(kSessionRecordFile), *text);
}

// The time is read once and kept, so the sort compares fixed values even if a folder changes
// meanwhile.
struct FolderTime {
  std::filesystem::path path;
  std::filesystem::file_time_type time;
};

// The session folders (real folders only) in listing order; none when the root cannot be read.
std::optional<std::vector<FolderTime>> session_folders(const std::filesystem::path& root) {
  std::error_code ec;
  std::filesystem::directory_iterator it(root, ec);
  if (ec) return std::nullopt;
  std::vector<FolderTime> out;
  for (auto next = it; next != std::filesystem::directory_iterator(); next.increment(ec)) {
    // A failed step ends the listing but keeps the folders found so far; only a root that cannot
    // be opened gives none.
    if (ec) break;
    std::error_code e;
    // The status of the entry itself is asked, so a link to a folder does not count as one and can
    // never reach the removal in prune_session_folders.
    const auto status = next->symlink_status(e);
    if (e || !std::filesystem::is_directory(status)) continue;
    const auto time = std::filesystem::last_write_time(next->path(), e);
    // A folder without a readable time cannot be ranked by age, so it is left out and thus never
    // pruned.
    if (e) continue;
    out.push_back({next->path(), time});
  }
  return out;
}

// One port log: opened in the game folder without following a link, a regular file no larger
// than the cap and written since `since`.
std::optional<std::string> read_port_log(platform::NativeFile folder, std::string_view name,
                                         std::chrono::system_clock::time_point since) {
  auto fd = platform::open_file_at(folder, name, platform::FileOpen::read);
  if (!fd) return std::nullopt;
  // The facts come from the opened file, not from its name, so they describe the same file that is
  // read below.
  const auto st = platform::entry_info(fd->get());
  if (!st || st->kind != platform::EntryKind::file || st->size > kPortLogCap) return std::nullopt;
  const auto mtime =
      std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::nanoseconds(st->modified_ns)));
  // A file written exactly at `since` is still taken; an older one belongs to an earlier run.
  if (mtime < since) return std::nullopt;
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(st->size));
  std::uint8_t buf[65536];
  for (;;) {
    const auto n = platform::read_some(fd->get(), buf);
    // A read error drops the whole log rather than keeping a part that looks complete.
    if (!n) return std::nullopt;
    if (*n == 0) break;
    bytes.append(reinterpret_cast<const char*>(buf), *n);
    // Checked again while reading, because the file may have grown since its size was taken.
    if (bytes.size() > kPortLogCap) return std::nullopt;
  }
  return bytes;
}

}  // namespace

std::string utc_timestamp_now() { return app::current_log_timestamp(); }

[[nodiscard]] std::expected<std::filesystem::path, app::CodedError> session_logs_root() {
  return app::session_logs_root();
}

[[nodiscard]] std::expected<std::optional<std::filesystem::path>, app::CodedError> log_folders_view() {
  auto root = session_logs_root();
  if (!root) return std::unexpected(root.error());
  return app::newest_session_folder(*root);
}

// Returns only the id and creates nothing on disk; the folder comes from
// create_session_log_folder.
std::string new_session_log_folder() {
  // Two calls in the same process may see the same clock value; the counter still gives them
  // different seeds.
  static std::atomic<std::uint32_t> counter{0};
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  // A clock set before 1970 counts as 0, which leaves the process id and the counter to tell the
  // seeds apart.
  const auto ns = since.count() < 0 ? 0 : std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  const std::string seed = std::to_string(ns) + "-" + std::to_string(platform::current_process_id()) + "-" +
                           std::to_string(counter.fetch_add(1));
  platform::Sha256Stream sha;
  sha.update({reinterpret_cast<const std::uint8_t*>(seed.data()), seed.size()});
  const auto digest = sha.finish();
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  // Half of the 32 digest bytes is enough for the 32 digits. The high half of a byte comes first:
  // 0xa7 gives "a", then "7".
  for (std::size_t i = 0; i < 16; ++i) {
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 15]);
  }
  // The pieces start at 0, 8, 12, 16 and 20, which with four dashes makes 36 characters.
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20, 12);
}

[[nodiscard]] std::expected<std::filesystem::path, app::CodedError> create_session_log_folder(
    std::string_view session_id) {
  auto root = session_logs_root();
  if (!root) return std::unexpected(root.error());
  const auto folder = *root / platform::utf8_path(session_id);
  std::error_code ec;
  // An existing folder is no error here, so a repeated call with the same id returns the same
  // path.
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    app::log_core_error("CORE_LAUNCH_SESSION_LOG_FOLDER", app::error_display_text(ec));
    return std::unexpected(app::CodedError{"CORE_LAUNCH_SESSION_LOG_FOLDER"});
  }
  return folder;
}

// Sorts by last-write time, newest first, and removes everything from index `keep` on. With 23
// folders and a `keep` of 20, those at 20, 21 and 22 go. Among equal times the stable sort keeps
// listing order, so the later listed goes first.
std::size_t prune_session_folders(const std::filesystem::path& root, std::size_t keep) {
  auto folders = session_folders(root);
  if (!folders || folders->size() <= keep) return 0;
  std::stable_sort(folders->begin(), folders->end(),
                   [](const FolderTime& a, const FolderTime& b) { return a.time > b.time; });
  std::size_t removed = 0;
  for (std::size_t i = keep; i < folders->size(); ++i) {
    std::error_code ec;
    std::filesystem::remove_all((*folders)[i].path, ec);
    // remove_all may fail halfway; such a folder is not counted, and the loop goes on to the next.
    if (!ec) ++removed;
  }
  return removed;
}

[[nodiscard]] std::expected<void, std::error_code> append_session_log(const std::filesystem::path& folder,
                                                                      std::string_view text) {
  // The line is put together completely before the append, so time, text and line end reach the
  // file in one piece. The line end is added after the cleaning, which would otherwise act on it
  // too.
  std::string line = "[" + app::current_log_timestamp() + "] ";
  line.append(app::sanitize_log_text(app::redact_log_secrets(text)));
  line.push_back('\n');
  return platform::append_plain_file(folder / platform::utf8_path(kSessionLogFile), line, true);
}

[[nodiscard]] std::expected<void, std::string> write_session_metadata(
    const std::filesystem::path& folder, std::string_view session_id, std::string_view server_id,
    const std::optional<std::string>& install_dir) {
  // The fields are filled by position: the server id becomes authScope and the session id comes
  // last. Both are strings, so a swap would compile unnoticed.
  return write_record(folder,
                      FirstSessionRecord{std::string(server_id), install_dir, std::string(session_id)});
}

[[nodiscard]] std::expected<void, std::string> write_session_record(const std::filesystem::path& folder,
                                                                    const LaunchSessionRecord& record) {
  return write_record(folder, record);
}

void scan_dll_port(const std::filesystem::path& game_folder, const std::filesystem::path& session_folder,
                   std::chrono::system_clock::time_point since) {
  // The handle stays open for the whole scan, and each log is opened relative to it, so the names
  // listed and the files read belong to the same folder even if its path is renamed meanwhile.
  auto folder = platform::open_folder(game_folder);
  if (!folder) return;
  auto listed = platform::list_folder(folder->get());
  if (!listed) return;
  for (const auto& entry : *listed) {
    const std::string_view name(entry.name);
    // The prefix is 16 characters long and the match is case-sensitive. "ashveil_dll_port_2.log"
    // passes and is stored as "runtime-ashveil_dll_port_2.log"; a second scan replaces that copy.
    if (name.size() < 16 || !name.starts_with(kPortLogPrefix) || !name.ends_with(".log")) continue;
    auto bytes = read_port_log(folder->get(), name, since);
    if (bytes)
      (void)platform::write_file_atomically(session_folder / platform::utf8_path("runtime-" + entry.name),
                                            *bytes);
  }
}

}  // namespace qlm::launch
