/*
 * Reads, writes, sets aside and removes single files by name in the store's folder. Every
 * operation checks the name before it touches the disk. Failures come back as invalid for a
 * refused name or an unfit file and as io for the rest, while a missing file is a normal answer
 * and not an error. Writes replace the file atomically, and clear_temporaries deals with what an
 * interrupted one left behind.
 */
#include "app/json_file_store.hpp"

#include "app/path_text.hpp"
#include "platform/atomic_file.hpp"

#include <system_error>

#include "platform/file_at.hpp"
#include "platform/plain_file.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::app {
namespace {

// Names are plain file names inside the store's folder.
bool is_plain_name(std::string_view name) {
  // A null character would end the path early in a system call, which would then open another name
  // than the one checked.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace

// The message is never empty: an io error without a text reads "io".
StoreError::StoreError(Kind k, std::string text)
    : kind(k), message(text.empty() ? std::string(store_error_name(k)) : std::move(text)) {}

std::string_view store_error_name(StoreError::Kind e) {
  switch (e) {
    case StoreError::io:
      return "io";
    case StoreError::invalid:
      return "invalid";
    case StoreError::serialization:
      return "serialization";
  }
  // Reached only by a value outside the enumeration.
  return "io";
}

std::expected<std::optional<std::string>, StoreError> JsonFileStore::read_bytes(std::string_view name) const {
  if (!is_plain_name(name)) return std::unexpected(StoreError::invalid);
  // A link is not followed, not even one swapped in after a look at the name.
  auto data = platform::read_plain_file(folder_ / platform::utf8_path(name), kJsonFileMaxBytes);
  if (data) return std::optional<std::string>(std::move(*data));
  const std::error_code ec = data.error();
  // A missing file gives an empty optional, whereas a file of zero bytes gives an empty string.
  if (ec == std::errc::no_such_file_or_directory) return std::optional<std::string>{};
  // These concern what stands at the name, such as a link or a file over kJsonFileMaxBytes, and
  // not a failing disk, so they are kept apart from io.
  if (ec == std::errc::too_many_symbolic_link_levels || ec == std::errc::invalid_argument ||
      ec == std::errc::file_too_large)
    return std::unexpected(StoreError::invalid);
  return std::unexpected(StoreError::io);
}

std::expected<void, StoreError> JsonFileStore::write_bytes(std::string_view name,
                                                           std::string_view bytes) const {
  if (!is_plain_name(name)) return std::unexpected(StoreError::invalid);
  std::error_code ec;
  // A folder that already exists leaves the error code clear, so this can run before every write.
  std::filesystem::create_directories(folder_, ec);
  if (ec)
    return std::unexpected(
        StoreError(StoreError::io, "cannot create " + path_text(folder_.filename()) + ": " + ec.message()));
  if (auto written = platform::write_file_atomically(folder_ / platform::utf8_path(name), bytes); !written)
    return std::unexpected(StoreError(StoreError::io, std::move(written.error())));
  return {};
}

bool JsonFileStore::exists(std::string_view name) const {
  if (!is_plain_name(name)) return false;
  std::error_code ec;
  // The overload with an error code answers false when the look fails, where the other one would
  // throw.
  return std::filesystem::exists(folder_ / platform::utf8_path(name), ec);
}

std::expected<void, StoreError> JsonFileStore::set_aside(std::string_view name) const {
  if (!is_plain_name(name)) return std::unexpected(StoreError::invalid);
  const std::string from(name);
  // For example, "settings.json" becomes "settings.json.bad".
  const std::string to = from + ".bad";
  // Both names are resolved in this one opened folder, so a folder swapped in at the path
  // meanwhile cannot receive the move; the same handle serves the sync.
  auto folder = platform::open_folder(folder_);
  if (!folder) {
    if (folder.error() == std::errc::no_such_file_or_directory) return {};
    return std::unexpected(StoreError::io);
  }
  if (auto moved = platform::rename_at(folder->get(), from, folder->get(), to); !moved) {
    // With no file there is nothing to set aside, which counts as success, as a missing folder
    // does above.
    if (moved.error() == std::errc::no_such_file_or_directory) return {};
    return std::unexpected(StoreError::io);
  }
  platform::sync_folder(folder->get());  // the move outlives a crash, as the store's writes do
  return {};
}

std::expected<void, StoreError> JsonFileStore::remove(std::string_view name) const {
  if (!is_plain_name(name)) return std::unexpected(StoreError::invalid);
  const auto path = folder_ / platform::utf8_path(name);
  // symlink_status does not follow links, so a link to a folder passes the test and only the link
  // is removed. The test is needed because std::filesystem::remove would also delete an empty
  // folder.
  std::error_code ec;
  // A folder at the name is not the store's file: it stays, as a failure.
  if (std::filesystem::is_directory(std::filesystem::symlink_status(path, ec)))
    return std::unexpected(StoreError::io);
  // A missing file leaves the error code clear, so removing twice succeeds.
  std::filesystem::remove(path, ec);
  if (ec) return std::unexpected(StoreError::io);
  return {};
}

void JsonFileStore::clear_temporaries(std::string_view name) const {
  if (!is_plain_name(name)) return;
  platform::clear_leftover_temporaries(folder_ / platform::utf8_path(name));
}

}  // namespace qlm::app
