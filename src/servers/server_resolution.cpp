#include "servers/server_resolution.hpp"

#include "app/app_data_dir.hpp"
#include "app/path_text.hpp"
#include "text/utf8.hpp"
#include "install_config/install_config.hpp"
#include "platform/utf8_path.hpp"
#include "servers/local_server_consent.hpp"
#include "servers/server_address.hpp"
#include "servers/server_list_file.hpp"
#include "servers/server_text.hpp"

namespace qlm::servers {
namespace {

std::filesystem::path canonical_or_saved(const std::filesystem::path& p) {
  std::error_code ec;
  auto resolved = std::filesystem::canonical(p, ec);
  return ec ? p : resolved;
}

bool names_game_exe(const std::filesystem::path& exe) {
  const std::string name = app::path_text(exe.filename());
  return text::utf8::count(name) == install_config::kGameExeName.size() &&
         ascii_lower(name) == ascii_lower(install_config::kGameExeName);
}

bool is_existing_file(const std::optional<std::filesystem::path>& p) {
  if (!p) return false;
  std::error_code ec;
  return std::filesystem::is_regular_file(*p, ec);
}

}  // namespace

std::vector<ServerView> views_of(const ServersWithState& state, const LocalServerConsent& consent);

[[nodiscard]] std::expected<ResolvedServer, app::CodedError> server_game_exe(
    const StoredServers& list, const std::optional<std::filesystem::path>& official_exe,
    std::optional<std::string_view> id) {
  std::string chosen;
  if (!id) {
    chosen = effective_selection(list);
  } else if (*id == kOfficialId || find_entry(list, *id)) {
    chosen = std::string(*id);
  } else {
    return std::unexpected(app::CodedError{"CORE_SERVERS_NOT_IN_LIST"});
  }
  ResolvedServer r;
  if (chosen == kOfficialId) {
    r.entry = official_server_entry(official_exe);
    r.game_exe = official_exe;
    r.folder_source = FolderSource::own;
    return r;
  }
  r.entry = *find_entry(list, chosen);
  if (!r.entry.game_exe_path) {
    if (r.entry.kind == ServerKind::ashveil_realm) {
      r.game_exe = official_exe;
      r.folder_source = FolderSource::official;
    } else {
      r.folder_source = FolderSource::none;
    }
    return r;
  }
  r.folder_source = FolderSource::own;
  const std::filesystem::path saved = platform::utf8_path(*r.entry.game_exe_path);
  if (!names_game_exe(saved)) {
    r.folder_problem = app::CodedError("CORE_INSTALL_SAVED_FILE_NOT_EXE",
                                       {{"exe", std::string(install_config::kGameExeName)}});
    return r;
  }
  const auto resolved = canonical_or_saved(saved);
  if (r.entry.kind == ServerKind::local && official_exe &&
      paths_overlap(resolved, canonical_or_saved(*official_exe))) {
    r.folder_problem = app::CodedError("CORE_INSTALL_FOLDER_IS_OFFICIAL");
    return r;
  }
  r.game_exe = resolved;
  return r;
}

[[nodiscard]] std::expected<ResolvedServer, app::CodedError> server_with_game_exe_in(
    const std::filesystem::path& data_dir, std::optional<std::string_view> id) {
  return server_game_exe(load_servers_file_in(data_dir), install_config::official_game_exe_in(data_dir), id);
}

ResolvedServer active_server_in(const std::filesystem::path& data_dir) {
  // Without an id the resolution cannot fail.
  return *server_with_game_exe_in(data_dir, std::nullopt);
}

[[nodiscard]] std::expected<ResolvedServer, app::CodedError> server_with_game_exe(
    std::optional<std::string_view> id) {
  auto folder = app::app_data_dir();
  if (folder) return server_with_game_exe_in(*folder, id);
  return server_game_exe(StoredServers{}, std::nullopt, id);
}

ResolvedServer active_server() { return *server_with_game_exe(std::nullopt); }

ServersWithState server_entries_with_state(const std::filesystem::path& data_dir) {
  return server_entries_with_state(load_servers_file_in(data_dir),
                                   install_config::official_game_exe_in(data_dir));
}

ServersWithState server_entries_with_state(const StoredServers& list,
                                           const std::optional<std::filesystem::path>& official) {
  ServersWithState out;
  out.selected_id = effective_selection(list);
  if (auto r = server_game_exe(list, official, kOfficialId)) out.servers.push_back(std::move(*r));
  for (const auto& e : list.servers)
    if (auto r = server_game_exe(list, official, e.id)) out.servers.push_back(std::move(*r));
  return out;
}

std::vector<ServerView> list_server_views(const std::filesystem::path& data_dir) {
  return list_server_views(data_dir, local_server_consent());
}

std::vector<ServerView> list_server_views() {
  auto folder = app::app_data_dir();
  if (folder) return list_server_views(*folder);
  return views_of(server_entries_with_state(StoredServers{}, std::nullopt), local_server_consent());
}

std::vector<ServerView> list_server_views(const std::filesystem::path& data_dir,
                                          const LocalServerConsent& consent) {
  return views_of(server_entries_with_state(data_dir), consent);
}

std::vector<ServerView> views_of(const ServersWithState& state, const LocalServerConsent& consent) {
  std::vector<ServerView> rows;
  for (const auto& r : state.servers) {
    const ServerEntry& e = r.entry;
    ServerView v;
    v.id = e.id;
    v.kind = e.kind;
    v.name = e.name;
    v.backend_url = e.backend_url;
    v.realm_name = e.realm_name;
    v.game_exe_path = e.game_exe_path;
    v.host_public_key = e.host_public_key;
    v.selected = e.id == state.selected_id;
    v.removable = e.kind != ServerKind::official;
    v.located = is_existing_file(r.game_exe);
    v.uses_official_feed = e.kind != ServerKind::local;
    if (e.kind == ServerKind::local) {
      v.acknowledged = consent.accepted(e.id);
      v.warning_remembered = consent.remembered(e.id);
    }
    if (!v.acknowledged) v.play_blocked_reason = "CORE_SERVERS_WARNING_BEFORE_PLAY";
    // The row carries the refusal as the reply's text.
    if (r.folder_problem) v.folder_problem = r.folder_problem->text();
    v.folder_source = r.folder_source;
    switch (r.folder_source) {
      case FolderSource::own:
        v.folder = e.game_exe_path;
        break;
      case FolderSource::official:
        if (r.game_exe) v.folder = app::path_text(*r.game_exe);
        break;
      case FolderSource::none:
        break;
    }
    rows.push_back(std::move(v));
  }
  return rows;
}

[[nodiscard]] std::expected<void, app::CodedError> set_server_game_folder(
    const std::filesystem::path& data_dir, std::string_view id, const std::filesystem::path& exe) {
  const auto official = install_config::official_game_exe_in(data_dir);
  auto done = servers_transaction(data_dir, [&](StoredServers& list) -> std::expected<void, app::CodedError> {
    if (id != kOfficialId) return set_server_folder_rule(list, id, exe, official);
    if (auto ok = check_folder_separation(list, id, exe, official); !ok) return ok;
    // install.json is written while the store lock is held; the list itself does not change.
    return install_config::write_install_config_in(data_dir, exe);
  });
  if (!done) return std::unexpected(done.error());
  return {};
}

std::optional<std::string> server_content_root(const std::filesystem::path& binaries_folder) {
  auto root = install_config::game_root_from_exe(binaries_folder);
  if (!root) return std::nullopt;
  return ascii_lower(app::path_text(*root));
}

[[nodiscard]] std::expected<std::string, app::CodedError> selected_session_scope(
    const std::filesystem::path& data_dir) {
  const auto list = load_servers_file_in(data_dir);
  // A realm's sessions are recorded under the realm's own id, never as the official server's.
  if (const auto* entry = find_entry(list, effective_selection(list));
      entry && entry->kind == ServerKind::ashveil_realm)
    return entry->id;
  auto backend = selected_local_backend(list, std::nullopt);
  if (!backend) return std::unexpected(backend.error());
  return *backend ? (*backend)->server_id : std::string(kOfficialId);
}

}  // namespace qlm::servers
