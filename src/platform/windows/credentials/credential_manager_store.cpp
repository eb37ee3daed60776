#include <windows.h>
#include <wincred.h>

#include <string>

#include "platform/credentials/credential_store.hpp"
#include "platform/windows/wide_text.hpp"

namespace qlm::platform {
namespace {

// Generic credentials of the Credential Manager. The target name joins the service and the user
// name, so an entry is found again by those two alone in later runs; the secret is stored as
// its UTF-8 bytes.
std::wstring target_name(std::string_view service, std::string_view user) {
  std::string name(service);
  name += '/';
  name += user;
  return windows::to_wide(name);
}

CredentialStoreError failure(const char* what, DWORD code) {
  return CredentialStoreError{std::string(what) + ": " + windows::error_text(code)};
}

class CredentialManagerStore final : public CredentialStore {
 public:
  [[nodiscard]] std::expected<std::optional<SecretText>, CredentialStoreError> load(
      std::string_view service, std::string_view user) override {
    const std::wstring target = target_name(service, user);
    PCREDENTIALW found = nullptr;
    if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &found)) {
      const DWORD code = GetLastError();
      if (code == ERROR_NOT_FOUND) return std::optional<SecretText>{};
      return std::unexpected(failure("the credential manager cannot read the entry", code));
    }
    SecretText secret{
        std::string_view(reinterpret_cast<const char*>(found->CredentialBlob), found->CredentialBlobSize)};
    SecureZeroMemory(found->CredentialBlob, found->CredentialBlobSize);
    CredFree(found);
    return std::optional<SecretText>{std::move(secret)};
  }

  [[nodiscard]] std::expected<void, CredentialStoreError> save(std::string_view service,
                                                               std::string_view user,
                                                               const SecretText& secret) override {
    const std::wstring target = target_name(service, user);
    const std::wstring user_name = windows::to_wide(user);
    const std::wstring comment = L"QUILLMOR launcher";
    if (secret.size() > CRED_MAX_CREDENTIAL_BLOB_SIZE) {
      return std::unexpected(CredentialStoreError{"secret is larger than the credential manager keeps"});
    }
    SecretText copy{secret};  // CredWriteW takes a writable buffer; the copy is wiped when dropped
    CREDENTIALW entry{};
    entry.Type = CRED_TYPE_GENERIC;
    entry.TargetName = const_cast<LPWSTR>(target.c_str());
    entry.UserName = const_cast<LPWSTR>(user_name.c_str());
    entry.Comment = const_cast<LPWSTR>(comment.c_str());
    entry.Persist = CRED_PERSIST_LOCAL_MACHINE;
    entry.CredentialBlobSize = static_cast<DWORD>(copy.size());
    entry.CredentialBlob = reinterpret_cast<LPBYTE>(const_cast<char*>(copy.reveal().data()));
    if (!CredWriteW(&entry, 0))
      return std::unexpected(failure("the credential manager refused the entry", GetLastError()));
    return {};
  }

  [[nodiscard]] std::expected<void, CredentialStoreError> remove(std::string_view service,
                                                                 std::string_view user) override {
    const std::wstring target = target_name(service, user);
    if (!CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0)) {
      const DWORD code = GetLastError();
      if (code == ERROR_NOT_FOUND) return {};  // nothing to delete
      return std::unexpected(failure("the credential manager cannot delete the entry", code));
    }
    return {};
  }
};

}  // namespace

std::shared_ptr<CredentialStore> make_system_credential_store() {
  return std::make_shared<CredentialManagerStore>();
}

}  // namespace qlm::platform
