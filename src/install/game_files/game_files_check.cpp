/*
 * Checks the game's files on disk against the base file list and the runtime's own targets, and
 * reports those that match neither. game_files_status lets one check run at a time and hands the
 * work to a Checker, which goes through the list first and then looks in two folders for files the
 * list does not name. Digests are kept for the whole process, so a later check hashes only what is
 * new or changed. The warm-up fills that store early, and count_untrusted_game_files turns a
 * report with findings into an error.
 */
#include "install/game_files/game_files_check.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

#include "app/log_writer.hpp"
#include "files/file_ops.hpp"
#include "install/base/base_file_list.hpp"
#include "install/base/game_file_path.hpp"
#include "install/verify/protected_files.hpp"
#include "install_config/install_config.hpp"
#include "platform/file_at.hpp"
#include "platform/named_thread.hpp"
#include "platform/utf8_path.hpp"
#include "qlm-adopted-feed/util.hpp"

namespace qlm::install {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLoggedPaths = 8;
constexpr std::size_t kStampLimit = 65'536;

// Held for a whole check, unlike the mutex in Stamps, which covers only single lookups and
// inserts.
std::mutex& game_files_lock() {
  static std::mutex lock;
  return lock;
}

// A digest is good only together with the identity the file had when it was hashed; with another
// identity the file is hashed again.
struct Stamp {
  FileIdentity identity;
  std::string sha256;
};
struct Stamps {
  std::mutex mutex;
  std::map<std::filesystem::path::string_type, Stamp> entries;
};
Stamps& stamps() {
  static Stamps s;
  return s;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Expects lowercased text. The name must be longer than the suffix, so a file called just ".dll"
// does not match.
bool has_suffix(std::string_view lowered, std::initializer_list<std::string_view> suffixes) {
  for (auto s : suffixes)
    if (lowered.size() > s.size() && lowered.ends_with(s)) return true;
  return false;
}

// Keeps references to the list and the targets, so both must outlive it. It serves one run,
// because run moves the report out.
class Checker {
 public:
  Checker(fs::path root, const BaseFileList& list, const std::vector<files::RuntimeTarget>& extra)
      : root_(std::move(root)), list_(list), extra_(extra) {}

  GameFilesReport run() {
    const auto started = std::chrono::steady_clock::now();
    for (const auto& entry : list_.entries) check_listed(entry);
    check_unlisted("Morrow/Binaries/Win64", {".dll", ".exe", ".asi"});
    check_unlisted("Morrow/Content/Paks", {".pak", ".utoc", ".ucas", ".sig"});
    report_.elapsed_ms = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
            .count());
    return std::move(report_);
  }

 private:
  // The digest of a regular file reached without links; from the stamps while it is unchanged.
  std::optional<std::string> digest(const fs::path& path, const platform::EntryInfo& st) {
    const auto key = path.native();
    // Taken from the entry information read before hashing. If the file changes during the hash,
    // the digest is stored under the old identity and the next check does not reuse it.
    const auto identity = identity_of(st);
    {
      std::lock_guard lock(stamps().mutex);
      if (auto found = stamps().entries.find(key);
          found != stamps().entries.end() && found->second.identity == identity)
        return found->second.sha256;
    }
    auto hashed = files::sha256_file(path);
    // No digest means no match, so a file that cannot be read ends up reported.
    if (!hashed) return std::nullopt;
    ++report_.hashed;
    report_.bytes += hashed->bytes;
    std::string sha = feed::hex_lower(hashed->sha256);
    std::lock_guard lock(stamps().mutex);
    // A full store is emptied whole instead of dropping single entries; the cost is hashing those
    // files again.
    if (stamps().entries.size() >= kStampLimit) stamps().entries.clear();
    stamps().entries[key] = Stamp{identity, sha};
    return sha;
  }

  // Whether the file at `relative` has the given size and digest; only hashed when the size fits.
  bool matches(const fs::path& path, const platform::EntryInfo& st, std::uint64_t size,
               std::string_view sha256) {
    if (st.size != size) return false;
    auto sha = digest(path, st);
    return sha && *sha == sha256;
  }

  const files::RuntimeTarget* extra_for(std::string_view relative) const {
    const std::string binaries = "Morrow/Binaries/Win64/";
    for (const auto& target : extra_) {
      // The two kinds of target store their paths differently. A content pak has its path from the
      // game folder, while another target is relative to the binaries folder: "a.dll" there
      // matches "Morrow/Binaries/Win64/a.dll".
      if (target.content_pak
              ? target.path == relative
              : relative.starts_with(binaries) && relative.substr(binaries.size()) == target.path)
        return &target;
    }
    return nullptr;
  }

  bool trusted_as_extra(std::string_view relative, const fs::path& path, const platform::EntryInfo& st) {
    const auto* target = extra_for(relative);
    return target && matches(path, st, target->size, target->sha256);
  }

  void untrusted(std::string relative) { report_.untrusted.push_back(std::move(relative)); }

  void check_listed(const RawFile& entry) {
    const auto path = game_file_path(root_, entry.path);
    if (!path) return;
    const auto st = platform::entry_info(*path);
    if (!st) return;  // missing files are the install's matter
    ++report_.files;
    if (st->kind != platform::EntryKind::file) {
      untrusted(entry.path);
      return;
    }
    // Comes after the kind test, so changed settings pass, but a link or folder in their place is
    // still reported.
    if (entry.preserve) return;  // the player's own settings
    // The runtime may have put its own version over a listed file, so either digest is accepted.
    // If both sizes fit, the second comparison takes the digest from the stamps.
    if (matches(*path, *st, entry.size, entry.sha256) || trusted_as_extra(entry.path, *path, *st)) return;
    untrusted(entry.path);
  }

  void check_unlisted(std::string_view folder, std::initializer_list<std::string_view> suffixes) {
    const fs::path dir = root_ / platform::utf8_path(folder);
    auto opened = platform::open_folder(dir);
    if (!opened) return;
    auto listed = platform::list_folder(opened->get());
    if (!listed) return;
    std::vector<std::string> names;
    for (auto& e : *listed) names.push_back(std::move(e.name));
    // Fixes the order of the report, and so which paths are logged first, whatever order the
    // folder listing gives.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
      if (!has_suffix(ascii_lower(name), suffixes)) continue;
      const std::string relative = std::string(folder) + "/" + name;
      // The index is searched in lowercase, so a file whose name differs from the list only in
      // case is not judged twice.
      if (list_.index.contains(ascii_lower(relative))) continue;  // judged with the list
      const fs::path path = dir / platform::utf8_path(name);
      const auto st = platform::entry_info(path);
      // The file went away between the listing and this look.
      if (!st) continue;
      ++report_.files;
      // A link or folder with one of these suffixes is reported without comparing any content.
      if (st->kind == platform::EntryKind::file && trusted_as_extra(relative, path, *st)) continue;
      untrusted(relative);
    }
  }

  fs::path root_;
  const BaseFileList& list_;
  const std::vector<files::RuntimeTarget>& extra_;
  GameFilesReport report_;
};

}  // namespace

// The lock stays held until the report is complete. A caller that must not wait gets
// CORE_GAME_FILES_STILL_CHECKING when another check is running.
[[nodiscard]] std::expected<GameFilesReport, app::CodedError> game_files_status(
    const fs::path& binaries_folder, const std::vector<files::RuntimeTarget>& extra, bool without_waiting) {
  std::unique_lock lock(game_files_lock(), std::defer_lock);
  if (without_waiting) {
    if (!lock.try_lock()) return std::unexpected(app::CodedError{"CORE_GAME_FILES_STILL_CHECKING"});
  } else {
    lock.lock();
  }
  auto root = install_config::game_root_from_exe(binaries_folder);
  if (!root) return std::unexpected(root.error());
  const auto* list = base_manifest();
  if (!list) return std::unexpected(app::CodedError{"CORE_GAME_FILES_LIST_INTEGRITY"});
  return Checker(*root, *list, extra).run();
}

[[nodiscard]] std::expected<GameFilesReport, app::CodedError> count_untrusted_game_files(
    const fs::path& binaries_folder, const std::vector<files::RuntimeTarget>& extra) {
  auto report = game_files_status(binaries_folder, extra, false);
  // An error and a report without findings both go back unchanged, so a successful result here has
  // an empty untrusted list.
  if (!report || report->untrusted.empty()) return report;
  const auto n = report->untrusted.size();
  std::string text;
  // With 10 findings the text names the first 8 and ends with " (+2)", while the count in the
  // error stays 10.
  for (std::size_t i = 0; i < n && i < kLoggedPaths; ++i) {
    if (i) text += ", ";
    text += report->untrusted[i];
  }
  if (n > kLoggedPaths) text += " (+" + std::to_string(n - kLoggedPaths) + ")";
  return std::unexpected(
      app::core_error_with_detail("CORE_GAME_FILES_UNTRUSTED", {{"count", std::to_string(n)}}, text));
}

void spawn_game_files_warm_up(const fs::path& binaries_folder) {
  (void)platform::spawn_named_thread("game-files-warm-up", [binaries_folder] {
    // A folder that leads to no game root ends the thread without a log line.
    if (!install_config::game_root_from_exe(binaries_folder)) return;
    // Does not wait, since a check already running fills the same stamps. The findings are ignored
    // here; without the runtime's targets they could include its own files.
    auto report = game_files_status(binaries_folder, {}, true);
    if (report) {
      app::append_launcher_log("[game files] warm-up: " + std::to_string(report->files) + " files, " +
                               std::to_string(report->hashed) + " hashed (" +
                               std::to_string(report->bytes / 1'000'000) + " MB) in " +
                               std::to_string(report->elapsed_ms) + " ms");
    } else {
      app::append_launcher_log("[game files] warm-up skipped: " + std::string(report.error().code()));
    }
  });
}

// Gives a code only when the file is absent from a real folder. If the parent is missing or is a
// link, the cause lies elsewhere and none is returned.
std::optional<std::string> classify_game_file_open(const fs::path& path) {
  const auto parent = platform::entry_info(path.parent_path());
  const bool real_parent = parent && parent->kind == platform::EntryKind::folder;
  const auto st = platform::entry_info(path);
  if (st) return std::nullopt;
  if (st.error() == std::errc::no_such_file_or_directory && real_parent)
    return std::string("CORE_GAME_FILE_MISSING");
  return std::nullopt;
}

std::optional<std::string> game_file_error_code(const std::error_code& error) {
  // The same number can mean something else in another category, so only these two are read as
  // errno values.
  if (error.category() != std::generic_category() && error.category() != std::system_category())
    return std::nullopt;
  switch (error.value()) {
    case ENOENT:
    case ENOTDIR:
      return std::string("CORE_GAME_FILE_MISSING");
    case EACCES:
    case EPERM:
      return std::string("CORE_GAME_FILE_BLOCKED");
    case ETXTBSY:
    case EBUSY:
      return std::string("CORE_GAME_FILE_IN_USE");
    default:
      return std::nullopt;
  }
}

void clear_game_file_stamps_for_tests() {
  std::lock_guard lock(stamps().mutex);
  stamps().entries.clear();
}

}  // namespace qlm::install
