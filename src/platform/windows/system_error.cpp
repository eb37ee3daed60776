/*
 * Sorts Windows error codes into std::errc conditions, so that several codes with one meaning
 * compare equal for callers. last_error_code feeds the thread's current error through the same
 * table.
 */
#include "platform/windows/system_error.hpp"

#include <windows.h>

namespace qlm::platform::windows {
namespace {

// Windows error codes that the mingw-w64 headers do not name.
constexpr unsigned long kVirusInfected = 225;
constexpr unsigned long kVirusDeleted = 226;

}  // namespace

// Codes 2 and 3, a missing file and a missing folder on the way to it, both come out as
// no_such_file_or_directory.
std::error_code error_code_of(unsigned long code) {
  using std::errc;
  auto generic = [](errc e) { return std::make_error_code(e); };
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    // A file removed as infected is reported as missing, while one that is merely blocked counts
    // as permission denied.
    case kVirusDeleted:
      return generic(errc::no_such_file_or_directory);
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
    case kVirusInfected:
      return generic(errc::permission_denied);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return generic(errc::device_or_resource_busy);
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return generic(errc::file_exists);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return generic(errc::no_space_on_device);
    case ERROR_DIR_NOT_EMPTY:
      return generic(errc::directory_not_empty);
    case ERROR_DIRECTORY:
      return generic(errc::not_a_directory);
    case ERROR_NOT_SAME_DEVICE:
      return generic(errc::cross_device_link);
    case ERROR_FILENAME_EXCED_RANGE:
      return generic(errc::filename_too_long);
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
      return generic(errc::invalid_argument);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return generic(errc::not_enough_memory);
    case ERROR_CANT_RESOLVE_FILENAME:
      return generic(errc::too_many_symbolic_link_levels);
    case ERROR_WRITE_PROTECT:
      return generic(errc::read_only_file_system);
    default:
      // An unlisted code keeps its number in the system category, so its message stays available;
      // code 0 gives an error_code that tests as no error.
      return {static_cast<int>(code), std::system_category()};
  }
}

// Call this directly after the failing call, since another Windows call in between may replace the
// thread's error.
std::error_code last_error_code() { return error_code_of(GetLastError()); }

}  // namespace qlm::platform::windows
