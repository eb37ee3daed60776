#pragma once
// The selected server for the rest of the launcher: a server id (or the current selection)
// resolved against servers.json and the official install into the entry, the game executable to
// start for it, where that comes from and why a saved one is refused; the list view rows the
// interface shows; storing a server's game folder; the install key of a game folder.
//
// Every call reads servers.json and the official install afresh; nothing is cached.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/coded_error.hpp"
#include "app/record_codec.hpp"
#include "servers/server_model.hpp"

namespace qlm::servers {

enum class FolderSource { own, official, none };

struct ResolvedServer {
  ServerEntry entry;  // the official server's carries the official executable as gameExePath
  std::optional<std::filesystem::path> game_exe;  // none when unknown or the saved one is refused
  std::optional<app::CodedError> folder_problem;  // why the saved one is refused
  FolderSource folder_source = FolderSource::none;
};

// One row of the list view, in the interface's key order.
struct ServerView {
  std::string id;
  ServerKind kind = ServerKind::local;
  std::string name;
  std::optional<std::string> backend_url, realm_name, game_exe_path, host_public_key;
  bool selected = false;
  bool removable = false;
  bool located = false;
  bool uses_official_feed = false;
  std::optional<std::string> play_blocked_reason;
  std::optional<std::string> folder_problem;
  FolderSource folder_source = FolderSource::none;
  std::optional<std::string> folder;
  bool acknowledged = true;
  bool warning_remembered = false;
};

// With an id: that server ("official" or an entry; else CORE_SERVERS_NOT_IN_LIST). Without: the
// effective selection.
[[nodiscard]] std::expected<ResolvedServer, app::CodedError> server_game_exe(
    const StoredServers& list, const std::optional<std::filesystem::path>& official_exe,
    std::optional<std::string_view> id);

// The same over the files of `data_dir` (servers.json, the install configuration).
[[nodiscard]] std::expected<ResolvedServer, app::CodedError> server_with_game_exe_in(
    const std::filesystem::path& data_dir, std::optional<std::string_view> id);
ResolvedServer active_server_in(const std::filesystem::path& data_dir);

// In the application-data folder. The selected server's accessor for every subsystem.
[[nodiscard]] std::expected<ResolvedServer, app::CodedError> server_with_game_exe(
    std::optional<std::string_view> id = std::nullopt);
ResolvedServer active_server();

struct ServersWithState {
  std::string selected_id;
  std::vector<ResolvedServer> servers;  // the official server first, then the entries in order
};
ServersWithState server_entries_with_state(const std::filesystem::path& data_dir);
ServersWithState server_entries_with_state(const StoredServers& list,
                                           const std::optional<std::filesystem::path>& official_exe);

class LocalServerConsent;

// The rows: official first, then the entries; never fails.
std::vector<ServerView> list_server_views(const std::filesystem::path& data_dir);
std::vector<ServerView> list_server_views(const std::filesystem::path& data_dir,
                                          const LocalServerConsent& consent);
// In the application-data folder; only the official row when that folder cannot be resolved.
std::vector<ServerView> list_server_views();

// Stores the executable chosen for a server, in one store transaction: for "official" the folder
// rules and then install.json (servers.json untouched); for an entry its `gameExePath`.
[[nodiscard]] std::expected<void, app::CodedError> set_server_game_folder(
    const std::filesystem::path& data_dir, std::string_view id, const std::filesystem::path& exe);

// The install key under which per-install records are kept: the game's root folder as text,
// A-Z lowered; none when the folder is not ROOT/Morrow/Binaries/Win64.
std::optional<std::string> server_content_root(const std::filesystem::path& binaries_folder);

// The selected server's key in session records: "official", the selected realm's id or a local
// server's id; the selected local entry's error when it is damaged.
[[nodiscard]] std::expected<std::string, app::CodedError> selected_session_scope(
    const std::filesystem::path& data_dir);

}  // namespace qlm::servers

template <>
struct qlm::app::EnumForm<qlm::servers::FolderSource> {
  static constexpr std::array<std::string_view, 3> spellings{"own", "official", "none"};
};

template <>
struct qlm::app::RecordForm<qlm::servers::ServerView> {
  using V = qlm::servers::ServerView;
  static constexpr std::string_view name = "ServerView";
  static constexpr bool strict = false;
  static constexpr auto fields = std::tuple{
      field("id", &V::id),
      field("kind", &V::kind),
      field("name", &V::name),
      omitted("backendUrl", &V::backend_url),
      omitted("realmName", &V::realm_name),
      omitted("gameExePath", &V::game_exe_path),
      omitted("hostPublicKey", &V::host_public_key),
      field("selected", &V::selected),
      field("removable", &V::removable),
      field("located", &V::located),
      field("usesOfficialFeed", &V::uses_official_feed),
      field("playBlockedReason", &V::play_blocked_reason),
      field("folderProblem", &V::folder_problem),
      field("folderSource", &V::folder_source),
      field("folder", &V::folder),
      field("acknowledged", &V::acknowledged),
      field("warningRemembered", &V::warning_remembered),
  };
};
