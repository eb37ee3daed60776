/*
 * Keeps launcher secrets in the desktop's secret service through libsecret's blocking calls. Load,
 * save and remove name an entry by the same service and user attributes, so a secret saved under
 * one pair is found only under that pair. Failures come back as CredentialStoreError values built
 * by take_error, which also frees libsecret's error object. The class has no fields, so nothing is
 * cached between calls.
 */
#include <libsecret/secret.h>

#include <string>

#include "platform/credentials/credential_store.hpp"

namespace qlm::platform {

namespace {

// Entries are found again by these two attributes in later runs.
const SecretSchema* credential_schema() {
  // Static, because the returned pointer must outlive the call. The DONT_MATCH_NAME flag makes
  // libsecret match on the attributes alone and ignore the schema name. Renaming an attribute
  // would leave entries saved earlier unfound. The null name ends the attribute list.
  static const SecretSchema schema = {
      "com.quillmor.launcher.Credential",
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {
          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
  };
  return &schema;
}

// Frees the error, so a caller must not touch it afterwards. A null error, or one without a
// message, gives the fallback text.
CredentialStoreError take_error(GError* error, const char* fallback) {
  CredentialStoreError result{error != nullptr && error->message != nullptr ? error->message : fallback};
  if (error != nullptr) {
    g_error_free(error);
  }
  return result;
}

class SecretServiceCredentialStore final : public CredentialStore {
 public:
  [[nodiscard]] std::expected<std::optional<SecretText>, CredentialStoreError> load(
      std::string_view service, std::string_view user) override {
    // A string_view need not end in a NUL, but libsecret takes C strings, so terminated copies are
    // made.
    const std::string s(service), u(user);
    GError* error = nullptr;
    gchar* password = secret_password_lookup_sync(credential_schema(), nullptr, &error, "service", s.c_str(),
                                                  "user", u.c_str(), nullptr);
    if (error != nullptr) {
      if (password != nullptr) {
        secret_password_free(password);
      }
      return std::unexpected(take_error(error, "secret service lookup failed"));
    }
    // No entry is a success with an empty optional, which callers can tell apart from a failed
    // lookup.
    if (password == nullptr) {
      return std::optional<SecretText>{};
    }
    // Built before the free below, since the view reads libsecret's buffer.
    SecretText secret{std::string_view(password)};
    secret_password_free(password);  // clears the memory before freeing it
    return std::optional<SecretText>{std::move(secret)};
  }

  [[nodiscard]] std::expected<void, CredentialStoreError> save(std::string_view service,
                                                               std::string_view user,
                                                               const SecretText& secret) override {
    const std::string s(service), u(user);
    const std::string label = "QUILLMOR launcher: " + u;
    // libsecret needs a terminated text; the copy is wiped by SecretText.
    SecretText terminated{secret};
    std::string_view view = terminated.reveal();
    // libsecret stops reading at the first NUL: "ab", NUL, "cd" would be stored as "ab" and load
    // back as another secret, so such text is refused.
    if (view.find('\0') != std::string_view::npos) {
      return std::unexpected(CredentialStoreError{"secret holds a NUL byte"});
    }
    GError* error = nullptr;
    const gboolean stored =
        secret_password_store_sync(credential_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), view.data(),
                                   nullptr, &error, "service", s.c_str(), "user", u.c_str(), nullptr);
    // Either sign counts as failure; FALSE with no error set reports the fallback text.
    if (error != nullptr || stored == FALSE) {
      return std::unexpected(take_error(error, "secret service refused to store the entry"));
    }
    return {};
  }

  [[nodiscard]] std::expected<void, CredentialStoreError> remove(std::string_view service,
                                                                 std::string_view user) override {
    const std::string s(service), u(user);
    GError* error = nullptr;
    // FALSE without an error means there was nothing to delete, which is success here.
    secret_password_clear_sync(credential_schema(), nullptr, &error, "service", s.c_str(), "user", u.c_str(),
                               nullptr);
    if (error != nullptr) {
      return std::unexpected(take_error(error, "secret service delete failed"));
    }
    return {};
  }
};

}  // namespace

// Separate stores reach the same entries, as the object has no state of its own.
std::shared_ptr<CredentialStore> make_system_credential_store() {
  return std::make_shared<SecretServiceCredentialStore>();
}

}  // namespace qlm::platform
