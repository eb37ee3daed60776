#pragma once
// Where the base-game files come from: the game's module host under
// "/base/cl647472/files/{sha256}", asked with the player's module-session credential. A refused
// credential is renewed (401) or reissued (403 asking for another session) once, and the file
// asked for again once; a second refusal stops.
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "files/file_source.hpp"
#include "game_modules/fetch_failure.hpp"
#include "game_modules/module_credentials.hpp"
#include "platform/http/http_client.hpp"

namespace qlm::install {

inline constexpr std::string_view kBaseFilesPath = "/base/cl647472/files/";

class BaseFileSource final : public files::FileSource {
 public:
  // `client` none: the launcher's shared blocking client.
  BaseFileSource(std::string base, std::string social,
                 std::shared_ptr<game_modules::ModuleCredentialSource> credentials,
                 std::shared_ptr<platform::HttpClient> client = nullptr);

  const std::string& base() const noexcept { return base_; }
  const std::string& social() const noexcept { return social_; }

  [[nodiscard]] std::expected<std::unique_ptr<files::ByteReader>, files::FetchError> fetch_file(
      std::string_view sha256, std::optional<files::ByteRange> range, const files::StopAsked& stop) override;

  // A credential of the signed-in account for the game, or NoCredential (logged).
  [[nodiscard]] std::expected<game_modules::ModuleCredential, files::FetchError> base_install_credential();

 private:
  [[nodiscard]] std::expected<std::unique_ptr<files::ByteReader>, game_modules::FetchFailure>
  base_file_request(const std::string& url, const game_modules::ModuleCredential& credential,
                    std::optional<files::ByteRange> range, const files::StopAsked& stop);

  std::string base_;
  std::string social_;
  std::shared_ptr<game_modules::ModuleCredentialSource> credentials_;
  std::shared_ptr<platform::HttpClient> client_;
};

// A source for the pinned news and social bases: the base an https module base, the social base
// exactly the base (trailing "/" removed) followed by "/social". None otherwise.
std::shared_ptr<BaseFileSource> module_session_client(
    std::string_view base, std::string_view social,
    std::shared_ptr<game_modules::ModuleCredentialSource> credentials,
    std::shared_ptr<platform::HttpClient> client = nullptr);

}  // namespace qlm::install
