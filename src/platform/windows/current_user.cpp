#include "platform/windows/current_user.hpp"

#include <aclapi.h>
#include <sddl.h>

namespace qlm::platform::windows {

std::optional<std::vector<unsigned char>> token_user_sid(HANDLE token) {
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  if (size == 0) return std::nullopt;
  std::vector<unsigned char> buffer(size);
  if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return std::nullopt;
  PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
  if (!IsValidSid(sid)) return std::nullopt;
  const auto* bytes = static_cast<const unsigned char*>(sid);
  return std::vector<unsigned char>(bytes, bytes + GetLengthSid(sid));
}

std::optional<bool> token_elevated(HANDLE token) {
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  if (!GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size)) return std::nullopt;
  return elevation.TokenIsElevated != 0;
}

std::optional<bool> current_process_elevated() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return std::nullopt;
  auto elevated = token_elevated(token);
  CloseHandle(token);
  return elevated;
}

const std::vector<unsigned char>* current_user_sid() {
  static const std::optional<std::vector<unsigned char>> sid = [] {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
      return std::optional<std::vector<unsigned char>>();
    auto found = token_user_sid(token);
    CloseHandle(token);
    return found;
  }();
  return sid ? &*sid : nullptr;
}

std::wstring current_user_sid_text() {
  const auto* sid = current_user_sid();
  if (sid == nullptr) return {};
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(const_cast<unsigned char*>(sid->data()), &text)) return {};
  std::wstring out(text);
  LocalFree(text);
  return out;
}

namespace {

// The owner SID a new object of this process gets.
const std::optional<std::vector<unsigned char>>& default_owner_sid() {
  static const std::optional<std::vector<unsigned char>> sid =
      []() -> std::optional<std::vector<unsigned char>> {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return std::nullopt;
    DWORD size = 0;
    GetTokenInformation(token, TokenOwner, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    std::optional<std::vector<unsigned char>> out;
    if (size != 0 && GetTokenInformation(token, TokenOwner, buffer.data(), size, &size)) {
      PSID owner = reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner;
      const auto* bytes = static_cast<const unsigned char*>(owner);
      if (IsValidSid(owner)) out.emplace(bytes, bytes + GetLengthSid(owner));
    }
    CloseHandle(token);
    return out;
  }();
  return sid;
}

}  // namespace

bool owned_by_current_user(HANDLE object, SE_OBJECT_TYPE type) {
  const auto* me = current_user_sid();
  if (me == nullptr) return false;
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(object, type, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                      &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  const auto& fallback = default_owner_sid();
  const bool mine =
      owner != nullptr && (EqualSid(owner, const_cast<unsigned char*>(me->data())) ||
                           (fallback && EqualSid(owner, const_cast<unsigned char*>(fallback->data()))));
  LocalFree(descriptor);
  return mine;
}

}  // namespace qlm::platform::windows
