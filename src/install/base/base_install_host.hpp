#pragma once
// What the base install job asks of the rest of the launcher, so the job itself needs no
// application objects: the file source, free space, folder trust, the change gate, whether the
// game runs, the speed limit, the download queue's turn, progress events, the completion steps
// and base-install.json.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/coded_error.hpp"
#include "install/base/base_file_source.hpp"
#include "install/base/base_install_records.hpp"

namespace qlm::install {

// Held while a run works; dropping it gives the change gate back.
class GateGuard {
 public:
  virtual ~GateGuard() = default;
};

struct FileSourceGrant {
  std::shared_ptr<files::FileSource> source;
  std::string cdn;  // the file server's host name
};

class BaseInstallHost {
 public:
  virtual ~BaseInstallHost() = default;
  // CORE_GAME_INSTALL_MANIFEST_DOWNLOAD or CORE_GAME_INSTALL_SIGN_IN.
  [[nodiscard]] virtual std::expected<FileSourceGrant, app::CodedError> file_source() = 0;
  virtual std::optional<std::uint64_t> free_space(const std::filesystem::path& folder) = 0;
  // None, or CORE_GAME_INSTALL_FOLDER_UNTRUSTED. A fresh folder may be fixed first.
  virtual std::optional<app::CodedError> ensure_folder_trust(const std::filesystem::path& folder,
                                                             bool fresh) = 0;
  virtual std::unique_ptr<GateGuard> take_change_gate() = 0;
  virtual bool game_busy() = 0;
  virtual std::uint64_t speed_limit() = 0;
  virtual bool queue_turn() = 0;
  virtual void emit_progress(const std::optional<BaseInstallProgress>& progress) = 0;
  // The completion steps of a run whose files are all in place, called once the job no longer
  // runs and base-install.json is gone; the coded error CORE_INSTALL_CONFIG_FAILED when
  // install.json could not be written (the run then fails and its pending record comes back).
  virtual std::optional<app::CodedError> on_done(InstallMode mode, const std::filesystem::path& folder,
                                                 std::uint64_t files, std::uint64_t bytes) = 0;
  // Just before base-install.json goes: whatever on_done will record is kept where a kill
  // before on_done's end cannot lose it, with the folder on_done will name in install.json.
  virtual void before_done(InstallMode /*mode*/, const std::filesystem::path& /*folder*/,
                           std::uint64_t /*bytes*/) {}
  virtual void save_state(const std::optional<PendingInstall>& pending) = 0;
  virtual std::optional<PendingInstall> load_state() = 0;
};

}  // namespace qlm::install
