#pragma once
// The one JSON file store: a folder of small state records, one JSON file each. Reads refuse
// directories, symbolic links, other non-regular files and files over 16 MiB; writes go to a
// temporary of their own (name + ".tmp.XXXXXX"), are flushed to disk and renamed over the target,
// so a reader (or a crash) only ever sees the old or the new record, and two writes of one record
// at once each land whole (the later rename stands). The store has no lock: owners that need an
// order of their writes keep it.
//
// Typed reads and writes (with the record codec) are read_json_file / write_json_file in
// app/json_record_file.hpp; this class moves the bytes.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qlm::app {

inline constexpr std::uint64_t kJsonFileMaxBytes = 16'777'216;

struct StoreError {
  enum Kind {
    io,             // could not inspect, read, create, write, flush or rename
    invalid,        // directory, link, special file, too large, a name that is not plain, or not the record
    serialization,  // the record could not be turned into JSON
  };
  StoreError(Kind k = io, std::string text = {});
  Kind kind;
  // For the log: the file and the system's error text where the system refused (io);
  // else the kind's name.
  std::string message;
  friend bool operator==(const StoreError& e, Kind k) { return e.kind == k; }
};

std::string_view store_error_name(StoreError::Kind e);

class JsonFileStore {
 public:
  explicit JsonFileStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

  const std::filesystem::path& folder() const { return folder_; }

  // The file's bytes, none when nothing exists at the name.
  [[nodiscard]] std::expected<std::optional<std::string>, StoreError> read_bytes(std::string_view name) const;
  // Atomically replaces the file's content with the bytes.
  [[nodiscard]] std::expected<void, StoreError> write_bytes(std::string_view name,
                                                            std::string_view bytes) const;
  // Whether anything (a directory too) exists at the name, links followed.
  bool exists(std::string_view name) const;
  // Deletes the file; a missing file counts as removed.
  [[nodiscard]] std::expected<void, StoreError> remove(std::string_view name) const;
  // Moves a damaged record out of its owner's way, to name + ".bad" (an older one there is
  // replaced), so its bytes stay for a look; a missing file counts as moved.
  [[nodiscard]] std::expected<void, StoreError> set_aside(std::string_view name) const;
  // Deletes the temporaries writes of the name cut short left (name + ".tmp" of earlier
  // versions, and the unique name + ".tmp.XXXXXX" each write takes); a live writer's stays.
  void clear_temporaries(std::string_view name) const;

 private:
  std::filesystem::path folder_;
};

}  // namespace qlm::app
