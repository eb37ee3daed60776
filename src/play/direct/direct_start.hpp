#pragma once
// The second stage of the direct start, once its preparation (direct_launch.cpp) has taken the
// gate, made the session folder and installed the runtime: the install's checks, the held
// protected files, the backend's access, status and game session, then the game's start. One
// step a member; `run` calls them in order and the first refusal is the answer.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/coded_error.hpp"
#include "install/verify/protected_files.hpp"
#include "platform/http/http_client.hpp"
#include "play/direct/direct_launch.hpp"
#include "qlmid/game_session_response.hpp"
#include "servers/backend_replies.hpp"
#include "servers/native_policy.hpp"
#include "servers/server_address.hpp"

namespace qlm::play {

using DirectClock = std::chrono::steady_clock;

inline std::unexpected<app::CodedError> direct_fail(std::string_view code) {
  return std::unexpected(app::CodedError(code));
}
inline std::unexpected<app::CodedError> direct_fail(const app::CodedError& e) { return std::unexpected(e); }

inline std::string elapsed_ms(DirectClock::time_point since) {
  return std::to_string(
      std::chrono::duration_cast<std::chrono::milliseconds>(DirectClock::now() - since).count());
}

// A realm's backend: its id and address.
struct RealmTarget {
  std::string realm_id;
  std::string realm_name;
  std::string backend_url;
};

// Everything the first stage gathered for the second.
struct Prepared {
  servers::ResolvedServer server;
  std::optional<RealmTarget> realm;
  std::string server_id;
  std::uint64_t epoch = 0;
  std::string session_id;
  std::filesystem::path session_folder;
  std::optional<RuntimeRelease> runtime;
  std::string expected_channel;
};

class DirectStart {
 public:
  DirectStart(const DirectLaunchParts& parts, Prepared p) : parts_(parts), p_(std::move(p)) {}
  [[nodiscard]] std::expected<void, app::CodedError> run();

 private:
  // The game's executable and the folder that holds it.
  struct Install {
    std::filesystem::path exe;
    std::filesystem::path folder;
  };
  // The executable and both libraries, open as they were hashed, executable first.
  struct HeldFiles {
    std::vector<install::HeldProtectedFile> files;
    std::string exe_sha256;
  };

  // The local checks (direct_start.cpp).
  [[nodiscard]] std::expected<Install, app::CodedError> check_install() const;
  [[nodiscard]] std::expected<HeldFiles, app::CodedError> hold_protected_files(const Install& install) const;
  [[nodiscard]] std::expected<void, app::CodedError> check_game_files(const Install& install) const;
  void apply_managed_flags(const Install& install, const servers::NativePolicy& policy) const;
  [[nodiscard]] std::expected<std::string, app::CodedError> diagnostics_profile(
      const servers::NativePolicy& policy) const;
  [[nodiscard]] std::expected<void, app::CodedError> start_game(const Install& install, HeldFiles& held,
                                                                qlmid::GameSessionResponse session,
                                                                const RuntimeRelease& release,
                                                                const std::string& profile);

  // The talk with the game backend (direct_start_backend.cpp).
  [[nodiscard]] std::expected<servers::NativePolicy, app::CodedError> ask_backend_access();
  [[nodiscard]] std::expected<servers::ServerStatus, app::CodedError> read_backend_status();
  [[nodiscard]] std::expected<RuntimeRelease, app::CodedError> runtime_release() const;
  [[nodiscard]] std::expected<qlmid::GameSessionResponse, app::CodedError> request_game_session(
      const servers::ServerStatus& status, const std::string& exe_sha256, const RuntimeRelease& release,
      const Install& install) const;
  [[nodiscard]] std::expected<platform::HttpResponse, platform::HttpError> get(const std::string& url) const;
  [[nodiscard]] std::expected<RuntimeRelease, app::CodedError> read_channel_release() const;
  app::CodedError map_game_session_refusal(const platform::HttpResponse& reply,
                                           const std::filesystem::path& install) const;

  void log(std::string_view text) const;

  const DirectLaunchParts& parts_;
  Prepared p_;
  std::optional<GameBackendToken> token_;
  platform::SecretText bearer_;
  std::optional<servers::LocalServerBackend> target_;
  std::shared_ptr<platform::HttpClient> client_;
  std::string base_;
};

}  // namespace qlm::play
