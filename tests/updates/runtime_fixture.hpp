#pragma once
// A game folder, an update host and the runtime update's parts pointed at them: the manifest's
// address on the host, a token step for every channel, the host as the approved download origin,
// a game-running switch, the content-pak record in the test's local data folder and the standard
// error lines collected.
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "fakes/test_certificates.hpp"
#include "fakes/update_host.hpp"
#include "install/verify/protected_files.hpp"
#include "servers/server_resolution.hpp"
#include "support/temp_folder.hpp"
#include "updates/content_ledger.hpp"
#include "updates/runtime_parts.hpp"

namespace qlm::test {

class RuntimeFixture {
 public:
  RuntimeFixture() {
    env_.set("QLM_CA_BUNDLE", fakes::test_certificates().ca_bundle.string());
    env_.set("LOCALAPPDATA", (temp_.path() / "local").string());
    root_ = temp_.path() / "Gravewind";
    binaries_ = root_ / "Morrow" / "Binaries" / "Win64";
    std::filesystem::create_directories(binaries_);
    write_file(binaries_ / "Gravewind-Win64-Shipping.exe", "game");
    install::clear_protected_caches_for_tests();
  }

  fakes::UpdateHost& host() { return host_; }
  const std::filesystem::path& binaries() const { return binaries_; }
  const std::filesystem::path& root() const { return root_; }
  const std::filesystem::path& folder() const { return temp_.path(); }

  servers::ResolvedServer server(servers::ServerKind kind = servers::ServerKind::official) const {
    servers::ResolvedServer s;
    s.entry.id = kind == servers::ServerKind::local ? "my-server" : "official";
    s.entry.kind = kind;
    s.game_exe = binaries_ / "Gravewind-Win64-Shipping.exe";
    s.folder_source = servers::FolderSource::own;
    return s;
  }

  updates::RuntimeParts parts() {
    updates::RuntimeParts p;
    p.manifest_url = [this](std::string_view channel) -> std::expected<std::string, app::CodedError> {
      return host_.runtime_manifest_url(std::string(channel));
    };
    p.token_request = [this](std::string_view) -> std::expected<platform::SecretText, app::CodedError> {
      ++tokens_asked;
      return platform::SecretText(token);
    };
    p.clear_official_session = [this] { ++sessions_cleared; };
    p.reference_url = host_.runtime_base();
    p.game_running = [this]() -> std::expected<bool, app::CodedError> { return game_running.load(); };
    p.ledger_path = updates::content_ledger_path();
    p.log_line = [this](std::string_view line) {
      std::lock_guard lock(lines_mutex_);
      lines_.emplace_back(line);
    };
    return p;
  }

  std::vector<std::string> lines() const {
    std::lock_guard lock(lines_mutex_);
    return lines_;
  }

  std::string library() const { return read_file(binaries_ / "Ashveil.dll"); }

  std::atomic<bool> game_running{false};
  std::atomic<int> tokens_asked{0};
  std::atomic<int> sessions_cleared{0};
  std::string token = "runtime-session-token";

 private:
  EnvGuard env_;
  TempFolder temp_;
  fakes::UpdateHost host_;
  std::filesystem::path root_, binaries_;
  mutable std::mutex lines_mutex_;
  std::vector<std::string> lines_;
};

}  // namespace qlm::test
