#pragma once

#include <expected>
#include <optional>
#include <string_view>

#include "app/coded_error.hpp"
#include "platform/credentials/credential_store.hpp"

namespace qlm::qlmid {

// Deletes the saved session older launchers kept for a game server: the credential entry
// "refresh-token[:ID]" and the file "session[-ID].dpapi" of the application-data folder.
// Nothing is read or migrated. Succeeds when either part succeeds (the failed one is logged as
// CORE_AUTH_CREDENTIAL_STORE); fails with CORE_AUTH_CLEAR_SAVED_SESSION when both fail or
// when the id is not 1 to 40 of a-z, 0-9 and "-" (then nothing is touched).
[[nodiscard]] std::expected<void, app::CodedError> clear_server_saved_session(
    platform::CredentialStore& credentials, std::optional<std::string_view> server_id);

// True for 1 to 40 characters of "a" to "z", "0" to "9" and "-".
bool is_server_id(std::string_view id) noexcept;

}  // namespace qlm::qlmid
