#include "platform/plain_file.hpp"

#include <windows.h>

#include <algorithm>

#include "platform/windows/system_error.hpp"

namespace qlm::platform {
namespace {

struct Handle {
  HANDLE h = INVALID_HANDLE_VALUE;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

std::error_code errc_code(std::errc e) { return std::make_error_code(e); }

// What the opened name is: a reparse point (when links are refused) or anything but a plain
// file on a disk is refused here, through the handle itself.
std::error_code check_plain(HANDLE h, bool refuse_links) {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag))
    return windows::last_error_code();
  if (refuse_links && (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return errc_code(std::errc::too_many_symbolic_link_levels);
  }
  if ((tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || GetFileType(h) != FILE_TYPE_DISK) {
    return errc_code(std::errc::invalid_argument);
  }
  return {};
}

}  // namespace

[[nodiscard]] std::expected<std::string, std::error_code> read_plain_file(const std::filesystem::path& path,
                                                                          std::uint64_t limit,
                                                                          LastLink links) {
  const bool refuse = links == LastLink::refuse;
  // Backup semantics open a folder too, so it is told apart from a missing file.
  Handle file{CreateFileW(
      path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN | (refuse ? FILE_FLAG_OPEN_REPARSE_POINT : 0),
      nullptr)};
  if (file.h == INVALID_HANDLE_VALUE) return std::unexpected(windows::last_error_code());
  if (auto bad = check_plain(file.h, refuse)) return std::unexpected(bad);
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.h, &size)) return std::unexpected(windows::last_error_code());
  if (static_cast<std::uint64_t>(size.QuadPart) > limit)
    return std::unexpected(errc_code(std::errc::file_too_large));
  std::string data(static_cast<std::size_t>(size.QuadPart) + 1, '\0');
  std::size_t got = 0;
  for (;;) {
    if (got == data.size()) {
      if (data.size() > limit) return std::unexpected(errc_code(std::errc::file_too_large));
      data.resize(static_cast<std::size_t>(std::min<std::uint64_t>(data.size() * 2 + 1, limit + 1)));
    }
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(data.size() - got, 1u << 30));
    DWORD read = 0;
    if (!ReadFile(file.h, data.data() + got, want, &read, nullptr))
      return std::unexpected(windows::last_error_code());
    if (read == 0) break;
    got += read;
  }
  if (got > limit) return std::unexpected(errc_code(std::errc::file_too_large));
  data.resize(got);
  return data;
}

// Windows files take the access list of their folder (the user's own profile folders for every
// file the launcher appends to), so `owner_only` asks for nothing more here.
[[nodiscard]] std::expected<void, std::error_code> append_plain_file(const std::filesystem::path& path,
                                                                     std::string_view bytes,
                                                                     bool /*owner_only*/, LastLink links) {
  const bool refuse = links == LastLink::refuse;
  Handle file{CreateFileW(path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL | (refuse ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr)};
  if (file.h == INVALID_HANDLE_VALUE) return std::unexpected(windows::last_error_code());
  if (auto bad = check_plain(file.h, refuse)) return std::unexpected(bad);
  while (!bytes.empty()) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD wrote = 0;
    if (!WriteFile(file.h, bytes.data(), want, &wrote, nullptr))
      return std::unexpected(windows::last_error_code());
    if (wrote == 0) return std::unexpected(errc_code(std::errc::io_error));
    bytes.remove_prefix(wrote);
  }
  return {};
}

// A folder or file made here takes the access list of its parent: the user's own temporary and
// data folders, which only the user (and the system's administrators) may enter.
[[nodiscard]] std::expected<void, std::error_code> create_private_folder(const std::filesystem::path& path) {
  if (!CreateDirectoryW(path.c_str(), nullptr)) return std::unexpected(windows::last_error_code());
  return {};
}

[[nodiscard]] std::expected<void, std::error_code> write_new_private_file(const std::filesystem::path& path,
                                                                          std::string_view bytes) {
  Handle file{CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr)};
  if (file.h == INVALID_HANDLE_VALUE) return std::unexpected(windows::last_error_code());
  while (!bytes.empty()) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD wrote = 0;
    if (!WriteFile(file.h, bytes.data(), want, &wrote, nullptr))
      return std::unexpected(windows::last_error_code());
    if (wrote == 0) return std::unexpected(errc_code(std::errc::io_error));
    bytes.remove_prefix(wrote);
  }
  if (!FlushFileBuffers(file.h)) return std::unexpected(windows::last_error_code());
  return {};
}

}  // namespace qlm::platform
