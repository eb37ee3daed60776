#include "platform/exe_pin.hpp"

#include <windows.h>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <optional>
#include <vector>

#include "platform/sha256_stream.hpp"
#include "platform/volume_kind.hpp"
#include "platform/windows/handle_paths.hpp"
#include "platform/windows/system_error.hpp"
#include "platform/windows/wide_text.hpp"

namespace qlm::platform {
namespace {

constexpr DWORD kDigestStep = 65'536;

std::unexpected<PinError> refuse(PinError::Kind kind, int error = 0) {
  return std::unexpected(PinError{kind, error});
}

bool reserved_device_name(std::wstring_view name) {
  std::wstring base(name.substr(0, name.find(L'.')));
  for (auto& c : base)
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  if (base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL") return true;
  return base.size() == 4 && (base.starts_with(L"COM") || base.starts_with(L"LPT")) && base[3] >= L'1' &&
         base[3] <= L'9';
}

// A component that the ordinary (non-verbatim) form of a path can hold as it is.
bool plain_component(std::wstring_view name) {
  if (name.empty() || name.size() > 255 || name.back() == L'.' || name.back() == L' ') return false;
  for (wchar_t c : name) {
    if (c < 0x20 || std::wstring_view(L"\"*/:<>?\\|").find(c) != std::wstring_view::npos) return false;
  }
  return !reserved_device_name(name);
}

// "\\?\C:\…" without its prefix when every component after the root is a plain name.
std::wstring drop_verbatim_prefix(std::wstring text) {
  if (!text.starts_with(L"\\\\?\\") || text.size() < 7 || text[5] != L':' || text[6] != L'\\') return text;
  std::wstring_view rest = std::wstring_view(text).substr(7);
  while (!rest.empty()) {
    const auto cut = rest.find(L'\\');
    if (!plain_component(rest.substr(0, cut))) return text;
    if (cut == std::wstring_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return text.substr(4);
}

}  // namespace

PinnedExe::~PinnedExe() { close_native_file(fd_); }

std::string normalize_path_text(const std::filesystem::path& path) {
  std::wstring text = drop_verbatim_prefix(path.lexically_normal().native());
  for (auto& c : text)
    if (c == L'/') c = L'\\';
  while (text.size() > 3 && text.back() == L'\\') text.pop_back();
  std::string utf8 = windows::to_utf8(text);
  std::string lowered;
  icu::UnicodeString::fromUTF8(utf8).toLower(icu::Locale::getRoot()).toUTF8String(lowered);
  return lowered;
}

[[nodiscard]] std::expected<PinnedExe, PinError> pin_game_exe(const std::filesystem::path& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_EXECUTE, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const auto error = windows::last_error_code();
    // A folder cannot be opened as a file at all: it is no plain file, not a blocked one.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      return refuse(PinError::Kind::not_plain);
    return refuse(PinError::Kind::cannot_open, error.value());
  }
  PinnedExe pinned("", reinterpret_cast<NativeFile>(file));  // closes the handle on every refusal below
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    return refuse(PinError::Kind::not_plain);
  }
  auto found = windows::final_path_of(file);
  if (!found) return refuse(PinError::Kind::other_path);
  const std::wstring plain = drop_verbatim_prefix(std::move(*found));
  const bool drive_path = plain.size() >= 3 && ((plain[0] | 0x20) >= L'a' && (plain[0] | 0x20) <= L'z') &&
                          plain[1] == L':' && plain[2] == L'\\';
  if (!drive_path || normalize_path_text(plain) != normalize_path_text(path))
    return refuse(PinError::Kind::other_path);
  const wchar_t root[4] = {plain[0], L':', L'\\', L'\0'};
  const UINT drive = GetDriveTypeW(root);
  if ((drive != DRIVE_FIXED && drive != DRIVE_REMOVABLE) || is_remote_volume(pinned.fd()) != 0)
    return refuse(PinError::Kind::not_local);
  return PinnedExe(windows::to_utf8(plain), pinned.release());
}

[[nodiscard]] std::expected<std::array<std::uint8_t, 32>, std::error_code> check_pinned_game_exe(
    const PinnedExe& pinned) {
  const auto file = reinterpret_cast<HANDLE>(pinned.fd());
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return std::unexpected(windows::last_error_code());
  Sha256Stream hash;
  std::vector<std::uint8_t> buffer(kDigestStep);
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file, buffer.data(), kDigestStep, &read, nullptr))
      return std::unexpected(windows::last_error_code());
    if (read == 0) break;
    hash.update(std::span(buffer.data(), read));
  }
  return hash.finish();
}

}  // namespace qlm::platform
