#include "launch/play/gravewind_starter.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "app/json_file_store.hpp"
#include "app/path_text.hpp"
#include "install_config/game_folder.hpp"
#include "overlay/applied_reads.hpp"
#include "platform/atomic_file.hpp"
#include "platform/folder_trust.hpp"
#include "platform/settings/launcher_settings.hpp"

namespace qlm::launch {
namespace {

namespace fs = std::filesystem;

std::string lower_hex(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool folder_trusted_with(const fs::path& folder, const std::vector<std::string>& names) {
  return platform::folder_is_trusted(folder, names) == platform::TrustState::trusted;
}

// Whether the open file holds exactly the starter file's bytes (reads one byte more to be sure).
bool holds_exact_content(int fd) {
  std::string bytes;
  char buffer[128];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (bytes.size() > kStarterJson.size()) return false;
  }
  return bytes == kStarterJson;
}

bool is_regular_following_links(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

fs::path starter_temporary(const fs::path& game_folder) {
  // Unique to this writer (process and instant), so writers of two launchers at once never take
  // each other's temporary.
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
  return game_folder / (std::string(install::kStarterFile) + "." + std::to_string(::getpid()) + "-" +
                        std::to_string(ns) + ".qlmtmp");
}

}  // namespace

AppliedStarter applied_starter_of(const fs::path& state_folder, const fs::path& game_folder) {
  if (state_folder.empty()) return AppliedStarterNoRecord{};
  const auto found = overlay::read_applied_record(app::JsonFileStore(state_folder), game_folder);
  if (const auto* entry = std::get_if<overlay::StarterEntry>(&found))
    return AppliedStarterPin{{entry->sha256, entry->size}};
  if (std::holds_alternative<overlay::NoStarterEntry>(found)) return AppliedStarterUnreadable{};
  return AppliedStarterNoRecord{};
}

std::expected<StarterWrite, std::string> write_starter_json(const fs::path& game_folder) {
  const std::string unsafe(kFolderUnsafe);
  if (!install::is_plain_local_path(game_folder) || !install::is_starter_file(game_folder))
    return std::unexpected(unsafe);
  const fs::path target = game_folder / std::string(install::kStarterFile);
  struct stat st {};
  if (::lstat(target.c_str(), &st) != 0) {
    if (errno != ENOENT) return std::unexpected(unsafe);
  } else if (S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode)) {
    return std::unexpected(unsafe);
  } else if (static_cast<std::uint64_t>(st.st_size) == kStarterJson.size()) {
    const int fd = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
      const bool same = holds_exact_content(fd);
      ::close(fd);
      if (same) return StarterWrite::unchanged;
    }
  }
  if (!platform::write_file_atomically_through(target, starter_temporary(game_folder), kStarterJson))
    return std::unexpected(std::string(kStarterWriteFailed));
  // The file is in place; a folder that stopped being trusted meanwhile still refuses the launch.
  if (!folder_trusted_with(game_folder, {std::string(install::kStarterFile)})) return std::unexpected(unsafe);
  return StarterWrite::written;
}

std::expected<platform::UniqueFd, std::string> hold_starter_json(const fs::path& starter_program) {
  const std::string unsafe(kFolderUnsafe);
  const fs::path folder = starter_program.parent_path();
  if (folder.empty() || folder == starter_program) return std::unexpected(unsafe);
  if (!folder_trusted_with(folder, {std::string(install::kStarterProgram), std::string(install::kStarterFile)}))
    return std::unexpected(unsafe);
  platform::UniqueFd fd(::open((folder / std::string(install::kStarterFile)).c_str(),
                               O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  struct stat st {};
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::unexpected(unsafe);
  return fd;
}

std::optional<std::string> starter_status(const fs::path& game_folder, const AppliedStarter& applied) {
  const fs::path program = game_folder / std::string(install::kStarterProgram);
  if (std::holds_alternative<AppliedStarterPin>(applied)) {
    if (auto problem = install::game_file_status(program)) return problem;
  } else if (std::holds_alternative<AppliedStarterUnreadable>(applied)) {
    return std::string(kStarterUnavailable);
  }
  if (!is_regular_following_links(program) ||
      !is_regular_following_links(game_folder / std::string(install::kStarterFile)))
    return std::string(kStarterUnavailable);
  return std::nullopt;
}

std::string starter_error_code(std::string_view code) {
  if (code == kAdapterInvalid) return std::string(kStarterMissing);
  if (code == kAdapterChanged) return std::string(kStarterOutdated);
  return std::string(code);
}

std::vector<StarterPin> builtin_starter_pins() {
  std::vector<StarterPin> pins;
  for (const auto& p : platform::launcher_settings().starter_pins) pins.push_back({lower_hex(p.sha256), p.size});
  return pins;
}

std::vector<StarterPin> starter_pins(const AppliedStarter& applied) {
  if (const auto* pin = std::get_if<AppliedStarterPin>(&applied))
    return {StarterPin{lower_hex(pin->pin.sha256), pin->pin.size}};
  if (std::holds_alternative<AppliedStarterUnreadable>(applied)) return {};
  return builtin_starter_pins();
}

AdapterTable game_adapter_table(const std::optional<fs::path>& folder, std::vector<StarterPin> pins) {
  GameAdapter row;
  if (folder) row.program = app::path_text(*folder / std::string(install::kStarterProgram));
  row.arguments = {"--ticket", "{ticket}", "--device", "{device_id}"};
  row.pins = std::move(pins);
  row.enabled = true;
  row.launch_enabled = true;
  return AdapterTable{{std::string(kGravewindId), std::move(row)}};
}

std::optional<fs::path> adapter_game_folder(const AdapterTable& table) {
  auto it = table.find(kGravewindId);
  if (it == table.end() || !it->second.program) return std::nullopt;
  return fs::path(*it->second.program).parent_path();
}

}  // namespace qlm::launch
