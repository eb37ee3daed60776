#include "platform/file_at.hpp"

#include <windows.h>
#include <winternl.h>

#include <algorithm>

#include "platform/windows/handle_paths.hpp"
#include "platform/windows/system_error.hpp"
#include "platform/windows/wide_text.hpp"

extern "C" NTSTATUS NTAPI NtCreateFile(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK,
                                       PLARGE_INTEGER, ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);

namespace qlm::platform {
namespace {

// NtCreateFile's options that the mingw-w64 headers do not all name.
constexpr ULONG kOpenReparsePoint = 0x00200000;  // FILE_OPEN_REPARSE_POINT
constexpr ULONG kSynchronousIo = 0x00000020;     // FILE_SYNCHRONOUS_IO_NONALERT
constexpr ULONG kDirectoryFile = 0x00000001;     // FILE_DIRECTORY_FILE
constexpr ULONG kNonDirectoryFile = 0x00000040;  // FILE_NON_DIRECTORY_FILE
constexpr ULONG kOpenForBackup = 0x00004000;     // FILE_OPEN_FOR_BACKUP_INTENT
constexpr ULONG kDispositionOpen = 1;            // FILE_OPEN
constexpr ULONG kDispositionCreate = 2;          // FILE_CREATE

constexpr DWORD kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr DWORD kFolderShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

HANDLE as_handle(NativeFile file) { return reinterpret_cast<HANDLE>(file); }
NativeFile as_native(HANDLE h) { return reinterpret_cast<NativeFile>(h); }

std::unexpected<std::error_code> fail(std::errc e) { return std::unexpected(std::make_error_code(e)); }
std::unexpected<std::error_code> last_failure() { return std::unexpected(windows::last_error_code()); }

bool plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\:") == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::int64_t unix_ns(LARGE_INTEGER filetime) {
  // 100 ns steps since 1601.
  constexpr std::int64_t kEpochSteps = 116'444'736'000'000'000;
  return (filetime.QuadPart - kEpochSteps) * 100;
}

[[nodiscard]] std::expected<EntryInfo, std::error_code> info_of(HANDLE h) {
  FILE_BASIC_INFO basic{};
  FILE_STANDARD_INFO standard{};
  BY_HANDLE_FILE_INFORMATION ids{};
  if (!GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) ||
      !GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard) ||
      !GetFileInformationByHandle(h, &ids)) {
    return last_failure();
  }
  EntryInfo out;
  const DWORD attributes = basic.FileAttributes;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    out.kind = EntryKind::link;
  } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    out.kind = EntryKind::folder;
  } else {
    out.kind = GetFileType(h) == FILE_TYPE_DISK ? EntryKind::file : EntryKind::other;
  }
  out.size = static_cast<std::uint64_t>(standard.EndOfFile.QuadPart);
  out.links = standard.NumberOfLinks;
  out.id = {ids.dwVolumeSerialNumber,
            (static_cast<std::uint64_t>(ids.nFileIndexHigh) << 32) | ids.nFileIndexLow};
  out.modified_ns = unix_ns(basic.LastWriteTime);
  out.changed_ns = unix_ns(basic.ChangeTime);
  return out;
}

// Opens `name` relative to the open folder (or `name` as a path without one), never following a
// reparse point at the name.
[[nodiscard]] std::expected<HANDLE, std::error_code> nt_open(NativeFile folder, const std::wstring& name,
                                                             ACCESS_MASK access, ULONG share,
                                                             ULONG disposition, ULONG options) {
  UNICODE_STRING text{static_cast<USHORT>(name.size() * sizeof(wchar_t)),
                      static_cast<USHORT>(name.size() * sizeof(wchar_t)), const_cast<wchar_t*>(name.data())};
  OBJECT_ATTRIBUTES attributes;
  // A full path has no root folder (kNoFile would be the process's own pseudo handle).
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE,
                             folder == kNoFile ? nullptr : as_handle(folder), nullptr);
  IO_STATUS_BLOCK status{};
  HANDLE h = nullptr;
  const NTSTATUS result =
      NtCreateFile(&h, access | SYNCHRONIZE, &attributes, &status, nullptr, FILE_ATTRIBUTE_NORMAL, share,
                   disposition, options | kOpenReparsePoint | kSynchronousIo, nullptr, 0);
  if (result >= 0) return h;
  // Two answers that the system's error codes would blur into "access denied" and "invalid name".
  if (static_cast<ULONG>(result) == 0xC00000BAul)
    return fail(std::errc::is_a_directory);  // STATUS_FILE_IS_A_DIRECTORY
  if (static_cast<ULONG>(result) == 0xC0000103ul)
    return fail(std::errc::not_a_directory);  // STATUS_NOT_A_DIRECTORY
  return std::unexpected(windows::error_code_of(RtlNtStatusToDosError(result)));
}

// A path as the system's own name for it: "\??\C:\…" ("\??\UNC\…" for a share).
std::wstring nt_path(const std::filesystem::path& path) {
  std::wstring text = std::filesystem::absolute(path).native();
  std::replace(text.begin(), text.end(), L'/', L'\\');
  if (text.starts_with(L"\\\\?\\")) return L"\\??\\" + text.substr(4);
  if (text.starts_with(L"\\\\")) return L"\\??\\UNC\\" + text.substr(2);
  return L"\\??\\" + text;
}

[[nodiscard]] std::expected<UniqueFd, std::error_code> checked_folder(HANDLE h) {
  UniqueFd held(as_native(h));
  auto info = info_of(h);
  if (!info) return std::unexpected(info.error());
  if (info->kind == EntryKind::link) return fail(std::errc::too_many_symbolic_link_levels);
  if (info->kind != EntryKind::folder) return fail(std::errc::not_a_directory);
  return held;
}

[[nodiscard]] std::expected<UniqueFd, std::error_code> open_folder_nt(NativeFile folder,
                                                                      const std::wstring& name) {
  auto h =
      nt_open(folder, name, kFolderAccess, kFolderShare, kDispositionOpen, kDirectoryFile | kOpenForBackup);
  if (!h) {
    // A folder link the open refused as "not a folder" is a link all the same.
    if (h.error() == std::errc::not_a_directory) {
      if (auto probe = nt_open(folder, name, FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, kDispositionOpen,
                               kOpenForBackup)) {
        const auto info = info_of(*probe);
        CloseHandle(*probe);
        if (info && info->kind == EntryKind::link) return fail(std::errc::too_many_symbolic_link_levels);
      }
    }
    return std::unexpected(h.error());
  }
  return checked_folder(*h);
}

// The folder's own full path, from its handle.
[[nodiscard]] std::expected<std::wstring, std::error_code> folder_path(NativeFile folder) {
  auto path = windows::final_path_of(as_handle(folder));
  if (!path) return last_failure();
  return std::move(*path);
}

// Renames the open handle (opened with DELETE access) to NAME in the open target folder. The
// target is named by the folder's own final path, which cannot change while it is held open.
[[nodiscard]] std::expected<void, std::error_code> rename_handle(HANDLE h, NativeFile to_folder,
                                                                 std::string_view to) {
  auto folder = folder_path(to_folder);
  if (!folder) return std::unexpected(folder.error());
  const std::wstring target = *folder + L"\\" + windows::to_wide(to);
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
  std::copy(target.begin(), target.end(), info->FileName);
  if (!SetFileInformationByHandle(h, FileRenameInfo, info, static_cast<DWORD>(buffer.size())))
    return last_failure();
  return {};
}

}  // namespace

[[nodiscard]] std::expected<EntryInfo, std::error_code> entry_info(const std::filesystem::path& path) {
  auto h = nt_open(kNoFile, nt_path(path), FILE_READ_ATTRIBUTES,
                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, kDispositionOpen, kOpenForBackup);
  if (!h) return std::unexpected(h.error());
  auto info = info_of(*h);
  CloseHandle(*h);
  return info;
}

[[nodiscard]] std::expected<EntryInfo, std::error_code> entry_info_at(NativeFile folder,
                                                                      std::string_view name) {
  if (!plain_name(name)) return fail(std::errc::invalid_argument);
  auto h = nt_open(folder, windows::to_wide(name), FILE_READ_ATTRIBUTES,
                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, kDispositionOpen, kOpenForBackup);
  if (!h) return std::unexpected(h.error());
  auto info = info_of(*h);
  CloseHandle(*h);
  return info;
}

[[nodiscard]] std::expected<EntryInfo, std::error_code> entry_info(NativeFile file) {
  return info_of(as_handle(file));
}

[[nodiscard]] std::expected<UniqueFd, std::error_code> open_folder(const std::filesystem::path& path) {
  return open_folder_nt(kNoFile, nt_path(path.empty() ? std::filesystem::path(L".") : path));
}

[[nodiscard]] std::expected<UniqueFd, std::error_code> open_folder_at(NativeFile folder,
                                                                      std::string_view name) {
  if (!plain_name(name)) return fail(std::errc::invalid_argument);
  return open_folder_nt(folder, windows::to_wide(name));
}

[[nodiscard]] std::expected<void, std::error_code> make_folder_at(NativeFile folder, std::string_view name) {
  if (!plain_name(name)) return fail(std::errc::invalid_argument);
  auto h = nt_open(folder, windows::to_wide(name), kFolderAccess, kFolderShare, kDispositionCreate,
                   kDirectoryFile);
  if (!h) return std::unexpected(h.error());
  CloseHandle(*h);
  return {};
}

[[nodiscard]] std::expected<UniqueFd, std::error_code> open_file_at(NativeFile folder, std::string_view name,
                                                                    FileOpen how) {
  if (!plain_name(name)) return fail(std::errc::invalid_argument);
  // A file opened for writing is a staging file of the launcher's own, which it renames into
  // place through this very handle (rename_open_file).
  const ACCESS_MASK access = how == FileOpen::read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE | DELETE;
  const ULONG disposition = how == FileOpen::create_new ? kDispositionCreate : kDispositionOpen;
  auto h = nt_open(folder, windows::to_wide(name), access, FILE_SHARE_READ, disposition, kNonDirectoryFile);
  if (!h) return std::unexpected(h.error());
  UniqueFd held(as_native(*h));
  auto info = info_of(*h);
  if (!info) return std::unexpected(info.error());
  if (info->kind == EntryKind::folder) return fail(std::errc::is_a_directory);
  if (info->kind == EntryKind::link) return fail(std::errc::too_many_symbolic_link_levels);
  if (info->kind != EntryKind::file) return fail(std::errc::invalid_argument);
  return held;
}

[[nodiscard]] std::expected<void, std::error_code> rename_at(NativeFile from_folder, std::string_view from,
                                                             NativeFile to_folder, std::string_view to) {
  if (!plain_name(from) || !plain_name(to)) return fail(std::errc::invalid_argument);
  auto h = nt_open(from_folder, windows::to_wide(from), DELETE | FILE_READ_ATTRIBUTES,
                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, kDispositionOpen, kOpenForBackup);
  if (!h) return std::unexpected(h.error());
  auto renamed = rename_handle(*h, to_folder, to);
  CloseHandle(*h);
  return renamed;
}

[[nodiscard]] std::expected<void, std::error_code> exchange_at(NativeFile, std::string_view,
                                                               std::string_view) {
  return fail(std::errc::not_supported);
}

std::error_code stale_file_error() { return {ERROR_FILE_INVALID, std::system_category()}; }

[[nodiscard]] std::expected<void, std::error_code> rename_open_file(NativeFile file, NativeFile from_folder,
                                                                    std::string_view from,
                                                                    NativeFile to_folder,
                                                                    std::string_view to) {
  if (!plain_name(from) || !plain_name(to)) return fail(std::errc::invalid_argument);
  // Windows renames open files: a handle with the right to do so moves itself, whatever happens
  // to names meanwhile.
  if (auto renamed = rename_handle(as_handle(file), to_folder, to);
      renamed || renamed.error() != std::errc::permission_denied)
    return renamed;
  // A handle opened for reading only: the name is opened again with the right to rename it, and
  // renamed only when it is the file held open.
  auto h =
      nt_open(from_folder, windows::to_wide(from), DELETE | FILE_READ_ATTRIBUTES,
              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, kDispositionOpen, kNonDirectoryFile);
  if (!h) return std::unexpected(h.error());
  UniqueFd named(as_native(*h));
  const auto held = info_of(as_handle(file));
  const auto found = info_of(*h);
  if (!held || !found || held->id != found->id) return std::unexpected(stale_file_error());
  return rename_handle(*h, to_folder, to);
}

[[nodiscard]] std::expected<void, std::error_code> remove_file_at(NativeFile folder, std::string_view name) {
  if (!plain_name(name)) return fail(std::errc::invalid_argument);
  auto h = nt_open(folder, windows::to_wide(name), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, kDispositionOpen, kOpenForBackup);
  if (!h) {
    if (h.error() == std::errc::no_such_file_or_directory) return {};
    return std::unexpected(h.error());
  }
  UniqueFd held(as_native(*h));
  const auto info = info_of(*h);
  if (info && info->kind == EntryKind::folder) return fail(std::errc::is_a_directory);
  FILE_BASIC_INFO basic{};
  // A read-only file would refuse its removal.
  if (GetFileInformationByHandleEx(*h, FileBasicInfo, &basic, sizeof basic) &&
      (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    basic.FileAttributes &= ~FILE_ATTRIBUTE_READONLY;
    SetFileInformationByHandle(*h, FileBasicInfo, &basic, sizeof basic);
  }
  FILE_DISPOSITION_INFO dispose{TRUE};
  if (!SetFileInformationByHandle(*h, FileDispositionInfo, &dispose, sizeof dispose)) return last_failure();
  return {};
}

[[nodiscard]] std::expected<void, std::error_code> remove_folder_at(NativeFile folder,
                                                                    std::string_view name) {
  if (!plain_name(name)) return fail(std::errc::invalid_argument);
  auto h = nt_open(folder, windows::to_wide(name), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, kDispositionOpen,
                   kDirectoryFile | kOpenForBackup);
  if (!h) return std::unexpected(h.error());
  UniqueFd held(as_native(*h));
  // A read-only folder would refuse its removal, as a file does.
  FILE_BASIC_INFO basic{};
  if (GetFileInformationByHandleEx(*h, FileBasicInfo, &basic, sizeof basic) &&
      (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    basic.FileAttributes &= ~FILE_ATTRIBUTE_READONLY;
    SetFileInformationByHandle(*h, FileBasicInfo, &basic, sizeof basic);
  }
  FILE_DISPOSITION_INFO dispose{TRUE};
  if (!SetFileInformationByHandle(*h, FileDispositionInfo, &dispose, sizeof dispose)) return last_failure();
  return {};
}

[[nodiscard]] std::expected<std::vector<FolderEntry>, std::error_code> list_folder(NativeFile folder) {
  auto listed = windows::folder_entries(as_handle(folder));
  if (!listed) return last_failure();
  std::vector<FolderEntry> out;
  out.reserve(listed->size());
  for (const auto& item : *listed) {
    EntryKind entry = EntryKind::file;
    if ((item.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      entry = EntryKind::link;
    } else if ((item.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      entry = EntryKind::folder;
    }
    out.push_back({windows::to_utf8(item.name), entry});
  }
  return out;
}

[[nodiscard]] std::expected<void, std::error_code> sync_file(NativeFile file) {
  if (!FlushFileBuffers(as_handle(file))) return last_failure();
  return {};
}

void sync_folder(NativeFile) noexcept {}

[[nodiscard]] std::expected<std::size_t, std::error_code> read_some(NativeFile file,
                                                                    std::span<std::uint8_t> buffer) {
  DWORD read = 0;
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30));
  if (!ReadFile(as_handle(file), buffer.data(), want, &read, nullptr)) {
    if (GetLastError() == ERROR_HANDLE_EOF || GetLastError() == ERROR_BROKEN_PIPE) return 0;
    return last_failure();
  }
  return read;
}

[[nodiscard]] std::expected<std::size_t, std::error_code> read_at(NativeFile file,
                                                                  std::span<std::uint8_t> buffer,
                                                                  std::uint64_t offset) {
  // A positioned read moves the position of a synchronous handle: it is put back afterwards.
  LARGE_INTEGER zero{}, position{};
  if (!SetFilePointerEx(as_handle(file), zero, &position, FILE_CURRENT)) return last_failure();
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD read = 0;
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30));
  const BOOL ok = ReadFile(as_handle(file), buffer.data(), want, &read, &at);
  const DWORD error = GetLastError();
  SetFilePointerEx(as_handle(file), position, nullptr, FILE_BEGIN);
  if (!ok) {
    if (error == ERROR_HANDLE_EOF) return 0;
    return std::unexpected(windows::error_code_of(error));
  }
  return read;
}

[[nodiscard]] std::expected<void, std::error_code> write_all(NativeFile file,
                                                             std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    DWORD wrote = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!WriteFile(as_handle(file), bytes.data(), want, &wrote, nullptr)) return last_failure();
    if (wrote == 0) return fail(std::errc::io_error);
    bytes = bytes.subspan(wrote);
  }
  return {};
}

[[nodiscard]] std::expected<void, std::error_code> write_all_at(NativeFile file,
                                                                std::span<const std::uint8_t> bytes,
                                                                std::uint64_t offset) {
  LARGE_INTEGER zero{}, position{};
  if (!SetFilePointerEx(as_handle(file), zero, &position, FILE_CURRENT)) return last_failure();
  std::expected<void, std::error_code> result;
  while (!bytes.empty()) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD wrote = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!WriteFile(as_handle(file), bytes.data(), want, &wrote, &at)) {
      result = last_failure();
      break;
    }
    if (wrote == 0) {
      result = fail(std::errc::io_error);
      break;
    }
    bytes = bytes.subspan(wrote);
    offset += wrote;
  }
  SetFilePointerEx(as_handle(file), position, nullptr, FILE_BEGIN);
  return result;
}

[[nodiscard]] std::expected<void, std::error_code> set_file_size(NativeFile file, std::uint64_t size) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  if (!SetFileInformationByHandle(as_handle(file), FileEndOfFileInfo, &end, sizeof end))
    return last_failure();
  return {};
}

[[nodiscard]] std::expected<void, std::error_code> seek_to(NativeFile file, std::uint64_t offset) {
  LARGE_INTEGER to{};
  to.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(as_handle(file), to, nullptr, FILE_BEGIN)) return last_failure();
  return {};
}

void start_write_back(NativeFile, std::uint64_t, std::uint64_t) noexcept {}

std::optional<FilePermissions> file_permissions(const std::filesystem::path& path) {
  const auto info = entry_info(path);
  if (!info || info->kind != EntryKind::file) return std::nullopt;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  constexpr DWORD kKept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
  // The file's own access check: a rename would replace a file this user may not write (another
  // account's) whenever the folder lets it, so an open for writing asks first. Only a refusal
  // counts; a file open elsewhere without sharing is for the replacement to find out.
  bool denied = false;
  if ((attributes & FILE_ATTRIBUTE_READONLY) == 0) {
    HANDLE probe =
        CreateFileW(path.c_str(), FILE_GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (probe != INVALID_HANDLE_VALUE)
      CloseHandle(probe);
    else
      denied = GetLastError() == ERROR_ACCESS_DENIED;
  }
  return FilePermissions{attributes & kKept, (attributes & FILE_ATTRIBUTE_READONLY) != 0 || denied};
}

[[nodiscard]] std::expected<UniqueFd, std::error_code> create_file_with(
    const std::filesystem::path& path, const std::optional<FilePermissions>& like) {
  const DWORD attributes = like && like->mode != 0 ? static_cast<DWORD>(like->mode) : FILE_ATTRIBUTE_NORMAL;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                            CREATE_NEW, attributes | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return last_failure();
  return UniqueFd(as_native(file));
}

bool make_runnable(NativeFile) noexcept { return true; }

void read_sequentially(NativeFile) noexcept {}

}  // namespace qlm::platform
