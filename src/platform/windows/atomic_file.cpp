#include "platform/atomic_file.hpp"

#include <windows.h>

#include <algorithm>
#include <random>
#include <utility>

#include "platform/windows/wide_text.hpp"

namespace qlm::platform {
namespace {

struct File {
  HANDLE h = INVALID_HANDLE_VALUE;
  ~File() { close(); }
  bool close() {
    if (h == INVALID_HANDLE_VALUE) return true;
    return CloseHandle(std::exchange(h, INVALID_HANDLE_VALUE)) != 0;
  }
};

bool write_all(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD wrote = 0;
    if (!WriteFile(file, bytes.data(), want, &wrote, nullptr) || wrote == 0) return false;
    bytes.remove_prefix(wrote);
  }
  return true;
}

// A new file, opened without sharing, so nothing else reads or changes it before it is renamed.
HANDLE create_new(const std::filesystem::path& path) {
  return CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// Creates the temporary sibling as a new file. A leftover of an earlier write (a file or a link,
// never its target) is removed first; when a folder stands there, or the name is taken again
// meanwhile, a unique sibling name is used instead, so no leftover ever blocks the record.
HANDLE create_temporary(const std::filesystem::path& target, std::filesystem::path& tmp) {
  tmp = target;
  tmp += L".tmp";
  const DWORD attributes = GetFileAttributesW(tmp.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    DeleteFileW(tmp.c_str());
  HANDLE file = create_new(tmp);
  if (file != INVALID_HANDLE_VALUE ||
      (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS &&
       GetLastError() != ERROR_ACCESS_DENIED)) {
    return file;
  }
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::filesystem::path unique = target;
    unique += L".tmp." + std::to_wstring(random());
    file = create_new(unique);
    if (file != INVALID_HANDLE_VALUE) {
      tmp = std::move(unique);
      return file;
    }
  }
  return INVALID_HANDLE_VALUE;
}

// Writes, flushes and moves the new temporary `tmp` (open in `file`) over the target; the
// temporary is removed on failure.
std::expected<void, AtomicWriteError> commit_temporary(File& file, const std::filesystem::path& tmp,
                                                       const std::filesystem::path& target,
                                                       std::string_view bytes) {
  // The system's own text goes with each failure, as the log names why a record was not kept.
  const bool written = write_all(file.h, bytes) && FlushFileBuffers(file.h);
  const DWORD write_error = GetLastError();
  const bool closed = file.close();
  if (!written || !closed) {
    const DWORD error = written ? GetLastError() : write_error;
    DeleteFileW(tmp.c_str());
    return std::unexpected(
        AtomicWriteError{AtomicWriteStage::write,
                         "cannot write " + target.filename().string() + ": " + windows::error_text(error)});
  }
  if (auto replaced = replace_with_temporary(tmp, target); !replaced) {
    DeleteFileW(tmp.c_str());
    return std::unexpected(AtomicWriteError{
        AtomicWriteStage::commit, "cannot write " + target.filename().string() + ": " +
                                      windows::error_text(static_cast<DWORD>(replaced.error().value()))});
  }
  return {};
}

}  // namespace

std::expected<void, std::error_code> replace_with_temporary(const std::filesystem::path& temporary,
                                                            const std::filesystem::path& target) {
  // The rename is written through to the disk before it returns. A program that has the target
  // open without delete sharing (a reader, a scanner) blocks the replace while it holds it: that
  // moment is waited out, up to two seconds, rather than losing the record.
  DWORD error = ERROR_SUCCESS;
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return {};
    error = GetLastError();
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool held = (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) &&
                      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    if (!held) break;
    Sleep(20);
  }
  return std::unexpected(std::error_code(static_cast<int>(error), std::system_category()));
}

std::expected<void, AtomicWriteError> write_file_atomically_staged(const std::filesystem::path& target,
                                                                   std::string_view bytes) {
  std::filesystem::path tmp;
  File file{create_temporary(target, tmp)};
  if (file.h == INVALID_HANDLE_VALUE) {
    return std::unexpected(AtomicWriteError{
        AtomicWriteStage::write,
        "cannot create " + target.filename().string() + ".tmp: " + windows::error_text(GetLastError())});
  }
  return commit_temporary(file, tmp, target, bytes);
}

std::expected<void, AtomicWriteError> write_file_atomically_through(const std::filesystem::path& target,
                                                                    const std::filesystem::path& temporary,
                                                                    std::string_view bytes) {
  File file{create_new(temporary)};
  if (file.h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return std::unexpected(
        AtomicWriteError{AtomicWriteStage::write,
                         "cannot create " + temporary.filename().string() + ": " + windows::error_text(error),
                         error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS});
  }
  return commit_temporary(file, temporary, target, bytes);
}

std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target,
                                                       std::string_view bytes) {
  auto written = write_file_atomically_staged(target, bytes);
  if (!written) return std::unexpected(std::move(written.error().message));
  return {};
}

}  // namespace qlm::platform
