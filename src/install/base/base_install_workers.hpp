#pragma once
// The file work of one base-install run: every listed file is checked in the game folder, the
// missing or wrong ones are fetched in up to three rounds by at most four workers through the
// verified download, each moved into place, and the result verified by size. The counters feed
// the progress record while the run works.
#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "files/download_control.hpp"
#include "files/download_error.hpp"
#include "files/file_source.hpp"
#include "install/base/base_file_list.hpp"
#include "install/base/base_install_records.hpp"
#include "platform/folder_path.hpp"

namespace qlm::install {

inline constexpr std::size_t kMaxInstallWorkers = 4;
inline constexpr std::uint32_t kDownloadRounds = 3;
inline constexpr std::uint64_t kLeastSpaceMargin = 1'073'741'824;

// The free space a download of `total` bytes needs: the bytes and a margin of a twentieth of
// them, at least 1 GiB (saturating).
std::uint64_t required_space(std::uint64_t total) noexcept;

class BaseInstallCounters {
 public:
  std::atomic<std::uint64_t> hash_done{0}, hash_total{0}, download_done{0}, download_total{0}, files_bad{0},
      round{0};
  // Only grow for the life of the process: the downloads graph reads them.
  std::atomic<std::uint64_t> received{0}, completed{0};

  // The six progress counters to 0 and the phase to preparing.
  void reset();
  void set_phase(InstallPhase phase);
  InstallPhase phase() const;  // preparing while unset

 private:
  mutable std::mutex phase_mutex_;
  std::optional<InstallPhase> phase_;
};

// Size and times of a file whose digest matched the list; entries are never removed. The inode
// change time is kept beside the last-write time, so a file that gained a second name or other
// owners or modes since is checked again.
class StampCache {
 public:
  struct Stamp {
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;
    friend bool operator==(const Stamp&, const Stamp&) = default;
  };
  std::optional<Stamp> stamp_lookup(const std::filesystem::path& path) const;
  // Reads the file's entry again and stores it; nothing when it cannot be read.
  void stamp_record(const std::filesystem::path& path);

 private:
  mutable std::mutex mutex_;
  std::map<std::filesystem::path::string_type, Stamp> stamps_;
};

enum class CheckVerdict : std::uint8_t { verified = 0, fetch = 1, preserved = 2 };
enum class CheckFailure : std::uint8_t { folder_untrusted, write_failed };

[[nodiscard]] std::expected<CheckVerdict, CheckFailure> check_base_file(const platform::NormalFolder& folder,
                                                                        const RawFile& entry,
                                                                        StampCache& stamps);

// The engine's failures, and NoCredential when the source had no module-session credential.
[[nodiscard]] std::expected<void, files::DownloadError> download_base_file(
    const platform::NormalFolder& folder, const RawFile& entry, files::FileSource& source,
    const files::DownloadControl& control, BaseInstallCounters& counters,
    std::atomic<std::uint64_t>& progress);

// Removes the ".qlmpart" and ".qlmnew" siblings of every listed file; never fails.
void remove_base_temp_files(const std::filesystem::path& folder, const BaseFileList& list);

// The list sizes of the files present at their listed size (preserve files at any size).
std::uint64_t present_base_bytes(const std::filesystem::path& folder, const BaseFileList& list);

struct RunOutcome {
  enum class Kind : std::uint8_t {
    done,
    stopped,
    no_space,
    network,
    still_bad,
    folder_untrusted,
    write_failed,
    sign_in,
    refused,
    limited,
  };
  Kind kind = Kind::done;
  std::uint64_t a = 0;  // files fetched, free bytes, files failed or bad, seconds to wait
  std::uint64_t b = 0;  // bytes fetched, required bytes
  friend bool operator==(const RunOutcome&, const RunOutcome&) = default;
};

using FreeSpaceQuery = std::function<std::optional<std::uint64_t>(const std::filesystem::path&)>;

RunOutcome install_base_files(const platform::NormalFolder& folder, const BaseFileList& list,
                              files::FileSource& source, files::DownloadControl& control,
                              BaseInstallCounters& counters, StampCache& stamps,
                              const FreeSpaceQuery& free_space);

}  // namespace qlm::install
