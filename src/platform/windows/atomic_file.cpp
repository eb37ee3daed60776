#include "platform/atomic_file.hpp"

#include <windows.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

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

// Creates the temporary sibling as a new file of its own name (TARGET.tmp.NUMBER), held open
// without sharing until it has been renamed: no other writer or sweep can remove it meanwhile.
HANDLE create_temporary(const std::filesystem::path& target, std::filesystem::path& tmp) {
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::filesystem::path unique = target;
    unique += L".tmp." + std::to_wstring(random());
    HANDLE file = create_new(unique);
    if (file != INVALID_HANDLE_VALUE) {
      tmp = std::move(unique);
      return file;
    }
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS &&
        GetLastError() != ERROR_ACCESS_DENIED)
      return file;
  }
  return INVALID_HANDLE_VALUE;
}

// Waits out a program that has the target open without delete sharing (a reader, a scanner)
// while it holds it, up to two seconds, rather than losing the record.
template <class Move>
DWORD replace_waiting_for_readers(const std::filesystem::path& target, Move move) {
  DWORD error = ERROR_SUCCESS;
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (move()) return ERROR_SUCCESS;
    error = GetLastError();
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool held = (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) &&
                      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    if (!held) break;
    Sleep(20);
  }
  return error;
}

// Renames the open temporary over the target through its own handle, so it is never closed
// under its temporary name.
DWORD rename_open_temporary(HANDLE file, const std::filesystem::path& target) {
  const std::wstring to = std::filesystem::absolute(target).native();
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + to.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(to.size() * sizeof(wchar_t));
  std::copy(to.begin(), to.end(), info->FileName);
  const DWORD error = replace_waiting_for_readers(target, [&] {
    return SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size())) != 0;
  });
  // The new name is written through to the disk with the file's own metadata.
  if (error == ERROR_SUCCESS) FlushFileBuffers(file);
  return error;
}

// Writes, flushes and moves the new temporary `tmp` (open in `file`) over the target; the
// temporary is removed on failure.
[[nodiscard]] std::expected<void, AtomicWriteError> commit_temporary(File& file,
                                                                     const std::filesystem::path& tmp,
                                                                     const std::filesystem::path& target,
                                                                     std::string_view bytes, bool by_handle) {
  // The system's own text goes with each failure, as the log names why a record was not kept.
  const bool written = write_all(file.h, bytes) && FlushFileBuffers(file.h);
  if (!written) {
    const DWORD error = GetLastError();
    file.close();
    DeleteFileW(tmp.c_str());
    return std::unexpected(
        AtomicWriteError{AtomicWriteStage::write,
                         "cannot write " + target.filename().string() + ": " + windows::error_text(error)});
  }
  DWORD error = ERROR_SUCCESS;
  if (by_handle) {
    error = rename_open_temporary(file.h, target);
    file.close();
  } else if (!file.close()) {
    error = GetLastError();
    DeleteFileW(tmp.c_str());
    return std::unexpected(
        AtomicWriteError{AtomicWriteStage::write,
                         "cannot write " + target.filename().string() + ": " + windows::error_text(error)});
  } else if (auto replaced = replace_with_temporary(tmp, target); !replaced) {
    error = static_cast<DWORD>(replaced.error().value());
  }
  if (error != ERROR_SUCCESS) {
    DeleteFileW(tmp.c_str());
    return std::unexpected(
        AtomicWriteError{AtomicWriteStage::commit,
                         "cannot write " + target.filename().string() + ": " + windows::error_text(error)});
  }
  return {};
}

}  // namespace

void clear_leftover_temporaries(const std::filesystem::path& target) {
  const std::wstring plain = target.filename().native() + L".tmp";
  const std::filesystem::path folder = target.parent_path().empty() ? L"." : target.parent_path();
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((folder / (plain + L"*")).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = found.cFileName;
    if (name != plain && !name.starts_with(plain + L".")) continue;
    // A folder of that name is not a leftover; a link goes itself, never what it leads to.
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    // A live writer holds its temporary open without sharing: removing that one fails.
    DeleteFileW((folder / name).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

[[nodiscard]] std::expected<void, std::error_code> replace_with_temporary(
    const std::filesystem::path& temporary, const std::filesystem::path& target) {
  // The rename is written through to the disk before it returns.
  const DWORD error = replace_waiting_for_readers(target, [&] {
    return MoveFileExW(temporary.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  });
  if (error == ERROR_SUCCESS) return {};
  return std::unexpected(std::error_code(static_cast<int>(error), std::system_category()));
}

[[nodiscard]] std::expected<void, AtomicWriteError> write_file_atomically_staged(
    const std::filesystem::path& target, std::string_view bytes) {
  clear_leftover_temporaries(target);
  std::filesystem::path tmp;
  File file{create_temporary(target, tmp)};
  if (file.h == INVALID_HANDLE_VALUE) {
    return std::unexpected(AtomicWriteError{
        AtomicWriteStage::write,
        "cannot create " + target.filename().string() + ".tmp: " + windows::error_text(GetLastError())});
  }
  return commit_temporary(file, tmp, target, bytes, true);
}

[[nodiscard]] std::expected<void, AtomicWriteError> write_file_atomically_through(
    const std::filesystem::path& target, const std::filesystem::path& temporary, std::string_view bytes) {
  File file{create_new(temporary)};
  if (file.h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return std::unexpected(
        AtomicWriteError{AtomicWriteStage::write,
                         "cannot create " + temporary.filename().string() + ": " + windows::error_text(error),
                         error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS});
  }
  return commit_temporary(file, temporary, target, bytes, false);
}

[[nodiscard]] std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target,
                                                                     std::string_view bytes) {
  auto written = write_file_atomically_staged(target, bytes);
  if (!written) return std::unexpected(std::move(written.error().message));
  return {};
}

}  // namespace qlm::platform
