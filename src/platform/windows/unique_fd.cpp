/*
 * Implements the native file operations on Windows by casting the integer NativeFile to a HANDLE
 * and back, with failures returned as portable error codes.
 */
#include "platform/unique_fd.hpp"

#include <windows.h>

#include <algorithm>

#include "platform/windows/system_error.hpp"

namespace qlm::platform {

void close_native_file(NativeFile file) noexcept {
  // Negative values hold no file; INVALID_HANDLE_VALUE, which is -1, is among them.
  if (file >= 0) CloseHandle(reinterpret_cast<HANDLE>(file));
}

[[nodiscard]] std::expected<std::size_t, std::error_code> read_native_file(NativeFile file, void* buffer,
                                                                           std::size_t size) {
  DWORD read = 0;
  // ReadFile counts in 32 bits, so one call asks for at most 1 GiB; a larger request comes back
  // short and the caller has to read on.
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  if (ReadFile(reinterpret_cast<HANDLE>(file), buffer, want, &read, nullptr)) return read;
  // The writer of a pipe closed its end: the end of what it sends.
  if (GetLastError() == ERROR_BROKEN_PIPE) return 0;
  return std::unexpected(windows::last_error_code());
}

[[nodiscard]] std::expected<UniqueFd, std::error_code> duplicate_native_file(NativeFile file) {
  HANDLE copy = nullptr;
  // The copy is not inheritable and shares the file position with the original, but each handle is
  // closed on its own.
  if (!DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(file), GetCurrentProcess(), &copy, 0,
                       FALSE, DUPLICATE_SAME_ACCESS)) {
    return std::unexpected(windows::last_error_code());
  }
  return UniqueFd(reinterpret_cast<NativeFile>(copy));
}

[[nodiscard]] std::expected<std::uint64_t, std::error_code> native_file_size(NativeFile file) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(reinterpret_cast<HANDLE>(file), &size))
    return std::unexpected(windows::last_error_code());
  return static_cast<std::uint64_t>(size.QuadPart);
}

}  // namespace qlm::platform
