/*
 * Carries out one pass of the file work, from the first check to the final look.
 * install_base_files has a small pool check the listed files, collects the indexes that need a
 * fresh copy, compares their size with the free space, downloads them in rounds and then looks at
 * the whole list once more. The workers share the counters and the stamp cache, which are atomic
 * or locked, and test the control's stop flag before they begin a file. Results come back by
 * index, which ties each answer to its list entry.
 */
#include "install/base/base_install_workers.hpp"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "files/file_digests.hpp"
#include "files/file_ops.hpp"
#include "files/game_paths.hpp"
#include "files/link_check.hpp"
#include "files/staging_registry.hpp"
#include "files/verified_download.hpp"
#include "install/base/game_file_path.hpp"
#include "platform/file_at.hpp"
#include "platform/named_thread.hpp"
#include "qlm-adopted-feed/util.hpp"

namespace qlm::install {
namespace {

namespace fs = std::filesystem;
using files::DownloadError;

StampCache::Stamp stamp_of(const platform::EntryInfo& st) { return {st.size, st.modified_ns, st.changed_ns}; }

// Runs `work(i)` for every index on min(max(n, 1), 4) scoped threads and answers the results in
// index order, whichever thread produced them.
template <typename Result, typename Work>
std::vector<Result> run_pool(std::size_t n, const Work& work) {
  std::atomic<std::size_t> next{0};
  std::mutex results_mutex;
  std::vector<std::pair<std::size_t, Result>> results;
  {
    std::vector<std::jthread> workers;
    // With n = 0 one thread still starts and ends at once; 3 items get 3 threads and 200 get 4.
    const std::size_t count = std::min(std::max<std::size_t>(n, 1), kMaxInstallWorkers);
    for (std::size_t t = 0; t < count; ++t) {
      workers.emplace_back([&] {
        platform::name_this_thread("base-install-w");
        for (std::size_t i = next.fetch_add(1); i < n; i = next.fetch_add(1)) {
          // The work runs outside the mutex, so only the append is serialised. It must not throw:
          // an exception that leaves a thread function ends the process.
          Result r = work(i);
          std::lock_guard lock(results_mutex);
          results.emplace_back(i, std::move(r));
        }
      });
    }
  }
  std::stable_sort(results.begin(), results.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<Result> out;
  out.reserve(results.size());
  for (auto& [i, r] : results) out.push_back(std::move(r));
  return out;
}

// Whether an error ends the whole run. The other kinds, such as HashMismatch and TooLarge, only
// cost that file its round, and it is tried again in the next one if any is left.
bool fatal(DownloadError::Kind kind) {
  switch (kind) {
    case DownloadError::Kind::UnsafePath:
    case DownloadError::Kind::BadDigest:
    case DownloadError::Kind::Io:
    case DownloadError::Kind::NoCredential:
    case DownloadError::Kind::Refused:
    case DownloadError::Kind::RateLimited:
      return true;
    default:
      return false;
  }
}

// install_base_files passes only kinds that fatal() accepts, so the default is not reached from
// there; a kind added to fatal() needs its own case here or it shows as a network failure.
RunOutcome outcome_of_fatal(const DownloadError& error) {
  using K = RunOutcome::Kind;
  switch (error.kind) {
    case DownloadError::Kind::UnsafePath:
    case DownloadError::Kind::BadDigest:
      return {K::folder_untrusted};
    case DownloadError::Kind::Io:
      return {K::write_failed};
    case DownloadError::Kind::NoCredential:
      return {K::sign_in};
    case DownloadError::Kind::Refused:
      return {K::refused};
    case DownloadError::Kind::RateLimited:
      return {K::limited, error.retry_after_secs};
    default:
      return {K::network};
  }
}

}  // namespace

std::uint64_t required_space(std::uint64_t total) noexcept {
  // A total of 10 GiB has a twentieth of 0.5 GiB, so the least margin of 1 GiB applies and 11 GiB
  // are needed; 40 GiB gets a margin of 2 GiB and needs 42. The test below subtracts the margin
  // from the maximum because total + margin could wrap around.
  const std::uint64_t margin = std::max(total / 20, kLeastSpaceMargin);
  return total > std::numeric_limits<std::uint64_t>::max() - margin
             ? std::numeric_limits<std::uint64_t>::max()
             : total + margin;
}

void BaseInstallCounters::reset() {
  for (auto* c : {&hash_done, &hash_total, &download_done, &download_total, &files_bad, &round}) c->store(0);
  set_phase(InstallPhase::preparing);
}
void BaseInstallCounters::set_phase(InstallPhase phase) {
  std::lock_guard lock(phase_mutex_);
  phase_ = phase;
}
InstallPhase BaseInstallCounters::phase() const {
  std::lock_guard lock(phase_mutex_);
  return phase_.value_or(InstallPhase::preparing);
}

std::optional<StampCache::Stamp> StampCache::stamp_lookup(const fs::path& path) const {
  std::lock_guard lock(mutex_);
  auto found = stamps_.find(path.native());
  if (found == stamps_.end()) return std::nullopt;
  return found->second;
}

void StampCache::stamp_record(const fs::path& path) {
  const auto st = platform::entry_info(path);
  if (!st) return;
  std::lock_guard lock(mutex_);
  stamps_[path.native()] = stamp_of(*st);
}

// Goes from the cheapest test to the dearest, and hashes only a file whose entry looks right but
// has no matching stamp. A verdict of fetch is normal work; the unexpected side ends the run.
[[nodiscard]] std::expected<CheckVerdict, CheckFailure> check_base_file(const platform::NormalFolder& folder,
                                                                        const RawFile& entry,
                                                                        StampCache& stamps) {
  const auto path = game_file_path(folder, entry.path);
  if (!path) return std::unexpected(CheckFailure::folder_untrusted);
  const auto st = platform::entry_info(*path);
  if (!st) {
    // A file that is not there yet is the usual case of a first install. Any other error, such as
    // denied access, does not show that the file is missing, so it is not taken as that.
    if (st.error() == std::errc::no_such_file_or_directory || st.error() == std::errc::not_a_directory)
      return CheckVerdict::fetch;
    return std::unexpected(CheckFailure::write_failed);
  }
  if (st->kind == platform::EntryKind::link) return std::unexpected(CheckFailure::folder_untrusted);
  if (st->kind == platform::EntryKind::folder) return CheckVerdict::fetch;
  // Has to precede the size test: a preserve file that exists is kept at whatever size and
  // content, and only a missing one is fetched.
  if (entry.preserve) return CheckVerdict::preserved;
  if (st->size != entry.size) return CheckVerdict::fetch;
  if (auto stamp = stamps.stamp_lookup(*path); stamp && *stamp == stamp_of(*st))
    return CheckVerdict::verified;
  auto handle = files::open_for_reading(*path);
  if (!handle) return CheckVerdict::fetch;
  // A file that somebody else may change (or that has a second name) is replaced by a fresh copy.
  if (!files::is_trusted_regular_file(*handle)) return CheckVerdict::fetch;
  auto digest = files::sha256_handle(*handle);
  if (!digest) return std::unexpected(CheckFailure::write_failed);
  // The byte count comes from the hashing itself, which catches a file that changed size after its
  // entry was read. The list must hold lower-case hex, as the digests are compared as text.
  if (digest->bytes != entry.size || feed::hex_lower(digest->sha256) != entry.sha256)
    return CheckVerdict::fetch;
  handle->close();
  stamps.stamp_record(*path);
  return CheckVerdict::verified;
}

// Downloads one entry, then moves the sibling with the new suffix over the target as the last
// step. No stamp is stored here, so the check of the next run hashes the file in full.
[[nodiscard]] std::expected<void, DownloadError> download_base_file(const platform::NormalFolder& folder,
                                                                    const RawFile& entry,
                                                                    files::FileSource& source,
                                                                    const files::DownloadControl& control,
                                                                    BaseInstallCounters& counters,
                                                                    std::atomic<std::uint64_t>& progress) {
  const files::WantedFile wanted{entry.path, entry.size, entry.sha256, std::nullopt};
  const auto target = game_file_path(folder, entry.path);
  if (!target) return std::unexpected(DownloadError::unsafe(files::LinkCheck::Clear));
  auto downloaded = files::download_game_file(source, folder, wanted, *target, control,
                                              [&](std::uint64_t n, files::ProgressOrigin origin) {
                                                progress += n;
                                                counters.download_done += n;
                                                // The speed and the graph count this run's bytes only.
                                                if (origin == files::ProgressOrigin::fetched)
                                                  counters.received += n;
                                              });
  if (!downloaded) return std::unexpected(downloaded.error());
  // A download can last long and the folder can change meanwhile, so the path and its links are
  // checked again right before the move.
  const auto again = game_file_path(folder, entry.path);
  if (!again) return std::unexpected(DownloadError::unsafe(files::LinkCheck::Clear));
  if (auto links = files::check_no_links(folder, entry.path); links != files::LinkCheck::Clear)
    return std::unexpected(DownloadError::unsafe(links));
  if (auto moved = files::move_replace(files::path_with_suffix(*again, files::kNewSuffix), *again); !moved)
    return std::unexpected(DownloadError::local(moved.error()));
  return {};
}

void remove_base_temp_files(const fs::path& folder, const BaseFileList& list) {
  for (const auto& entry : list.entries) {
    const auto path = game_file_path(folder, entry.path);
    if (!path) continue;
    for (auto suffix : {files::kPartSuffix, files::kNewSuffix}) {
      const auto sibling = files::path_with_suffix(*path, suffix);
      const auto st = platform::entry_info(sibling);
      if (!st || st->kind == platform::EntryKind::folder) continue;
      (void)files::remove_game_file(sibling);
      files::forget_staging_file(sibling);
    }
  }
}

namespace {

// The bytes of one entry's download that lie on disk beside it: a checked file waiting to be
// moved into place counts whole, a part file as far as it goes.
std::uint64_t staged_bytes(const fs::path& path, const RawFile& entry) {
  const auto regular_size = [](const fs::path& p) -> std::optional<std::uint64_t> {
    const auto st = platform::entry_info(p);
    if (!st || st->kind != platform::EntryKind::file) return std::nullopt;
    return st->size;
  };
  if (auto fresh = regular_size(files::path_with_suffix(path, files::kNewSuffix)); fresh == entry.size)
    return entry.size;
  // Capped, so a part file of 130 bytes for an entry of 100 counts as 100.
  if (auto part = regular_size(files::path_with_suffix(path, files::kPartSuffix)))
    return std::min(*part, entry.size);
  return 0;
}

}  // namespace

std::uint64_t present_base_bytes(const fs::path& folder, const BaseFileList& list) {
  std::uint64_t sum = 0;
  for (const auto& entry : list.entries) {
    const auto path = game_file_path(folder, entry.path);
    if (!path) continue;
    const auto st = platform::entry_info(*path);
    // Judged by size alone, without hashing, so a damaged file of the right size still counts. A
    // preserve file adds its listed size whatever it holds, which keeps the sum within the list's
    // total.
    const bool whole = st && st->kind != platform::EntryKind::folder &&
                       st->kind != platform::EntryKind::link && (entry.preserve || st->size == entry.size);
    sum += whole ? entry.size : staged_bytes(*path, entry);
  }
  return sum;
}

RunOutcome install_base_files(const platform::NormalFolder& folder, const BaseFileList& list,
                              files::FileSource& source, files::DownloadControl& control,
                              BaseInstallCounters& counters, StampCache& stamps,
                              const FreeSpaceQuery& free_space) {
  using K = RunOutcome::Kind;
  counters.reset();
  const auto st = platform::entry_info(folder);
  if (!st) return {K::write_failed};
  if (st->kind != platform::EntryKind::folder) return {K::folder_untrusted};

  counters.set_phase(InstallPhase::checking);
  std::uint64_t all = 0;
  for (const auto& e : list.entries) all += e.size;
  counters.hash_total = all;

  // The check pass.
  enum class Checked { skipped, verdict, failure };
  struct CheckResult {
    Checked kind = Checked::skipped;
    CheckVerdict verdict = CheckVerdict::verified;
    CheckFailure failure = CheckFailure::write_failed;
  };
  // Set by a failed check. Checks already under way finish; those that see the flag come back as
  // skipped.
  std::atomic<bool> abort{false};
  auto checks = run_pool<CheckResult>(list.entries.size(), [&](std::size_t i) {
    CheckResult r;
    if (abort || control.stop) return r;
    auto verdict = check_base_file(folder, list.entries[i], stamps);
    if (verdict) {
      r.kind = Checked::verdict;
      r.verdict = *verdict;
    } else {
      r.kind = Checked::failure;
      r.failure = verdict.error();
      abort = true;
    }
    // Adds the listed size for missing files and stamp hits too, so the count reaches hash_total
    // once every entry has been looked at.
    counters.hash_done += list.entries[i].size;
    return r;
  });
  std::vector<std::size_t> fetch;
  for (std::size_t i = 0; i < checks.size(); ++i) {
    const auto& r = checks[i];
    // A skipped entry without a stop means another one failed, so the walk goes on to find it; the
    // failure with the lowest index decides the outcome.
    if (r.kind == Checked::skipped) {
      if (control.stop) return {K::stopped};
      continue;
    }
    if (r.kind == Checked::failure)
      return {r.failure == CheckFailure::folder_untrusted ? K::folder_untrusted : K::write_failed};
    if (r.verdict == CheckVerdict::fetch) fetch.push_back(i);
  }
  if (control.stop) return {K::stopped};

  counters.files_bad = fetch.size();
  counters.set_phase(InstallPhase::allocating);
  std::uint64_t total = 0;
  for (auto i : fetch) total += list.entries[i].size;
  // With nothing to fetch no space is asked for, and an unknown free space does not block the run.
  // Part files already on disk are not deducted from total.
  if (total > 0) {
    if (auto free = free_space(folder)) {
      const auto required = required_space(total);
      if (*free < required) return {K::no_space, *free, required};
    }
  }

  // One count of the game's bytes on disk, the same in every run of one install and after a
  // restart: the files that passed the check count from the start, a part file as far as it goes.
  counters.set_phase(InstallPhase::downloading);
  counters.download_total = all;
  counters.download_done = all - total;
  const std::uint64_t fetched_files = fetch.size();
  // What a stopped or failed attempt left in its part file, per entry: still counted, and taken
  // back when the next attempt of the file reports it again.
  std::vector<std::uint64_t> kept(list.entries.size(), 0);
  std::optional<DownloadError::Kind> last_failure;
  for (std::uint32_t round = 0; round < kDownloadRounds && !fetch.empty(); ++round) {
    counters.round = round;
    std::mutex slot_mutex;
    std::optional<DownloadError> first_fatal;
    std::atomic<bool> fatal_seen{false};
    struct DownloadResult {
      bool attempted = false;
      std::optional<DownloadError> error;
    };
    auto results = run_pool<DownloadResult>(fetch.size(), [&](std::size_t k) {
      DownloadResult r;
      if (control.stop || fatal_seen) return r;
      r.attempted = true;
      const auto& entry = list.entries[fetch[k]];
      // If 60 of 100 bytes arrived before a failure and lie in the part file, kept is 60 and the
      // count still holds them. The retry first takes those 60 off, then the download reports them
      // again and adds the last 40, which ends at 100.
      counters.download_done.fetch_sub(std::exchange(kept[fetch[k]], 0));
      std::atomic<std::uint64_t> progress{0};
      auto done = download_base_file(folder, entry, source, control, counters, progress);
      if (done) {
        counters.completed += entry.size;
        return r;
      }
      // What this attempt added, less what stays on disk for the next one.
      const auto path = game_file_path(folder, entry.path);
      // An attempt that failed before it reported an old part file has added nothing, so that part
      // must not count here; the cap also keeps the subtraction below from going under zero.
      const std::uint64_t stays = path ? std::min(staged_bytes(*path, entry), progress.load()) : 0;
      kept[fetch[k]] = stays;
      counters.download_done.fetch_sub(progress.load() - stays);
      r.error = done.error();
      if (fatal(done.error().kind)) {
        std::lock_guard lock(slot_mutex);
        if (!first_fatal) first_fatal = done.error();
        fatal_seen = true;
      }
      return r;
    });
    if (first_fatal) return outcome_of_fatal(*first_fatal);
    if (control.stop) return {K::stopped};
    std::vector<std::size_t> failed;
    for (std::size_t k = 0; k < results.size(); ++k) {
      if (!results[k].attempted || results[k].error) failed.push_back(fetch[k]);
      // Later entries overwrite earlier ones, so the failed file furthest down the list in the
      // last round picks between still_bad and network below.
      if (results[k].error) last_failure = results[k].error->kind;
    }
    fetch = std::move(failed);
    counters.files_bad = fetch.size();
  }
  if (!fetch.empty()) {
    const bool bad_content =
        last_failure == DownloadError::Kind::TooLarge || last_failure == DownloadError::Kind::HashMismatch;
    return {bad_content ? K::still_bad : K::network, fetch.size()};
  }

  counters.set_phase(InstallPhase::verifying);
  // This pass reads no content; it catches a file that vanished, changed size or became a link or
  // a folder during the run.
  for (const auto& entry : list.entries) {
    const auto path = game_file_path(folder, entry.path);
    if (!path) return {K::folder_untrusted};
    const auto fst = platform::entry_info(*path);
    if (!fst) return {K::still_bad, 1};
    if (fst->kind == platform::EntryKind::link) return {K::folder_untrusted};
    if (fst->kind == platform::EntryKind::folder || (!entry.preserve && fst->size != entry.size))
      return {K::still_bad, 1};
  }
  counters.set_phase(InstallPhase::finishing);
  // The count was saved before the rounds, as fetch is empty by now. The bytes are the listed
  // sizes of those files, not what came over the network.
  return {K::done, fetched_files, total};
}

}  // namespace qlm::install
