#include "qlmid/legacy_saved_session.hpp"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/app_data_dir.hpp"
#include "platform/data_folders.hpp"
#include "platform/utf8_path.hpp"
#include "qlmid/saved_session_store.hpp"

namespace qlm::qlmid {

namespace {

constexpr std::string_view credential_part_code = "CORE_AUTH_CREDENTIAL_STORE";
constexpr std::string_view clear_code = "CORE_AUTH_CLEAR_SAVED_SESSION";

// The credential part: its failure, when it failed.
std::optional<app::CodedError> clear_credential(platform::CredentialStore& credentials,
                                                const std::string& user) {
  auto removed = credentials.remove(credential_service_name, user);
  if (removed) return std::nullopt;
  return app::core_error_with_detail(credential_part_code, {}, removed.error().message);
}

// The file part: the folder is resolved, never created.
std::optional<app::CodedError> remove_file(const std::string& file_name) {
  auto roaming = platform::roaming_data_dir();
  if (!roaming) return app::core_error_with_detail(credential_part_code, {}, roaming.error().message);
  const auto path =
      *roaming / platform::utf8_path(app::kApplicationIdentifier) / platform::utf8_path(file_name);
  std::error_code error;
  std::filesystem::remove(path, error);
  if (!error || error == std::errc::no_such_file_or_directory) return std::nullopt;
  return app::core_error_with_detail(credential_part_code, {}, error);
}

}  // namespace

bool is_server_id(std::string_view id) noexcept {
  return !id.empty() && id.size() <= 40 && std::ranges::all_of(id, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

[[nodiscard]] std::expected<void, app::CodedError> clear_server_saved_session(
    platform::CredentialStore& credentials, std::optional<std::string_view> server_id) {
  if (server_id && !is_server_id(*server_id)) {
    // The id names a file and a credential: refuse anything the server list would not accept.
    return std::unexpected(app::core_error_with_detail(clear_code, {}, std::string("server id refused")));
  }
  const std::string user =
      server_id ? "refresh-token:" + std::string(*server_id) : std::string("refresh-token");
  const std::string file =
      server_id ? "session-" + std::string(*server_id) + ".dpapi" : std::string("session.dpapi");
  const auto credential_failure = clear_credential(credentials, user);
  const auto file_failure = remove_file(file);
  if (credential_failure && file_failure) {
    return std::unexpected(app::core_error_with_detail(
        clear_code, {}, credential_failure->text() + "; " + file_failure->text()));
  }
  return {};
}

}  // namespace qlm::qlmid
