#include "servers/server_model.hpp"

#include <algorithm>

#include "app/path_text.hpp"
#include "platform/utf8_path.hpp"
#include "qlmid/legacy_saved_session.hpp"
#include "servers/server_address.hpp"
#include "servers/server_text.hpp"

namespace qlm::servers {
namespace {

std::unexpected<app::CodedError> fail(std::string_view code, const app::Details& details = {}) {
  return std::unexpected(app::CodedError{code, details});
}

bool realm_name_byte(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }
bool host_key_byte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
         c == '=' || c == '-' || c == '_';
}
bool present(const std::optional<std::string>& text) { return text && !trimmed(*text).empty(); }

ServerEntry* find_mutable(StoredServers& list, std::string_view id) {
  for (auto& e : list.servers)
    if (e.id == id) return &e;
  return nullptr;
}

}  // namespace

[[nodiscard]] std::expected<std::string, app::CodedError> validate_server_name(std::string_view name) {
  const auto t = trimmed(name);
  if (t.empty()) return fail("CORE_SERVERS_ENTER_NAME");
  const std::size_t count = scalar_count(t);
  if (count != static_cast<std::size_t>(-1) && count > 40)
    return fail("CORE_SERVERS_NAME_TOO_LONG", {{"max", "40"}});
  if (has_control_chars(t)) return fail("CORE_SERVERS_NAME_CHARS");
  return std::string(t);
}

[[nodiscard]] std::expected<std::string, app::CodedError> validate_realm_name(std::string_view realm_name) {
  const auto t = trimmed(realm_name);
  if (t.size() < 3 || t.size() > 24 || !std::all_of(t.begin(), t.end(), realm_name_byte)) {
    return fail("CORE_SERVERS_REALM_NAME_RULE");
  }
  return std::string(t);
}

[[nodiscard]] std::expected<std::string, app::CodedError> validate_host_key(std::string_view key) {
  const auto t = trimmed(key);
  if (t.size() < 16 || t.size() > 512 || !std::all_of(t.begin(), t.end(), host_key_byte)) {
    return fail("CORE_SERVERS_HOST_KEY_REJECTED");
  }
  return std::string(t);
}

bool is_entry_id(std::string_view id) noexcept { return id != kOfficialId && qlmid::is_server_id(id); }

std::vector<std::string> install_root_components(const std::filesystem::path& exe) {
  std::vector<std::string> parts;
  const auto folder = exe.parent_path();
  if (folder.has_root_name()) parts.push_back(unicode_lower(app::path_text(folder.root_name())));
  for (const auto& part : folder.relative_path()) {
    if (part.empty() || part == "." || part == "..") continue;
    parts.push_back(unicode_lower(app::path_text(part)));
  }
  auto ends_with = [&](std::initializer_list<std::string_view> tail) {
    if (parts.size() < tail.size()) return false;
    return std::equal(tail.begin(), tail.end(), parts.end() - static_cast<std::ptrdiff_t>(tail.size()));
  };
  if (ends_with({"morrow", "binaries", "win64"})) {
    parts.resize(parts.size() - 3);
  } else if (ends_with({"binaries", "win64"})) {
    parts.resize(parts.size() - 2);
  }
  return parts;
}

bool paths_overlap(const std::filesystem::path& a, const std::filesystem::path& b) {
  const auto ra = install_root_components(a);
  const auto rb = install_root_components(b);
  if (ra.empty() || rb.empty()) return true;
  const std::size_t n = std::min(ra.size(), rb.size());
  return std::equal(ra.begin(), ra.begin() + static_cast<std::ptrdiff_t>(n), rb.begin());
}

ServerEntry official_server_entry(const std::optional<std::filesystem::path>& official_exe) {
  ServerEntry e;
  e.id = std::string(kOfficialId);
  e.kind = ServerKind::official;
  e.name = std::string(kOfficialName);
  e.backend_url = official_backend_address();
  if (official_exe) e.game_exe_path = app::path_text(*official_exe);
  return e;
}

const ServerEntry* find_entry(const StoredServers& list, std::string_view id) {
  for (const auto& e : list.servers)
    if (e.id == id) return &e;
  return nullptr;
}

[[nodiscard]] std::expected<ServerEntry, app::CodedError> add_server_rule(StoredServers& list,
                                                                          const NewServer& server,
                                                                          std::string new_id) {
  if (list.servers.size() >= kMaxServers) return fail("CORE_SERVERS_LIST_FULL", {{"max", "32"}});
  if (!server.kind) return fail("CORE_SERVERS_CHOOSE_KIND");
  ServerEntry candidate;
  candidate.id = std::move(new_id);
  switch (*server.kind) {
    case ServerKind::official:
      return fail("CORE_SERVERS_NOTHING_TO_ADD");
    case ServerKind::ashveil_realm: {
      auto realm = validate_realm_name(server.realm_name.value_or(""));
      if (!realm) return std::unexpected(realm.error());
      if (present(server.backend_url)) return fail("CORE_SERVERS_REALM_NO_ADDRESS");
      std::string name = *realm;
      if (present(server.name)) {
        auto checked = validate_server_name(*server.name);
        if (!checked) return std::unexpected(checked.error());
        name = *checked;
      }
      for (const auto& e : list.servers)
        if (e.realm_name == *realm) return fail("CORE_SERVERS_REALM_DUPLICATE", {{"realmName", *realm}});
      candidate.kind = ServerKind::ashveil_realm;
      candidate.name = std::move(name);
      candidate.realm_name = std::move(*realm);
      break;
    }
    case ServerKind::local: {
      auto address = normalize_server_address(server.backend_url.value_or(""));
      if (!address) return std::unexpected(address.error());
      if (present(server.realm_name)) return fail("CORE_SERVERS_LOCAL_NEEDS_ADDRESS");
      auto name = validate_server_name(server.name.value_or(""));
      if (!name) return std::unexpected(name.error());
      for (const auto& e : list.servers)
        if (e.backend_url == *address) return fail("CORE_SERVERS_ADDRESS_DUPLICATE");
      candidate.kind = ServerKind::local;
      candidate.name = std::move(*name);
      candidate.backend_url = std::move(*address);
      break;
    }
  }
  const std::string lowered = unicode_lower(candidate.name);
  bool duplicate = lowered == unicode_lower(kOfficialName);
  for (const auto& e : list.servers) duplicate = duplicate || unicode_lower(e.name) == lowered;
  if (duplicate) return fail("CORE_SERVERS_NAME_DUPLICATE", {{"name", candidate.name}});
  list.servers.push_back(candidate);
  return candidate;
}

[[nodiscard]] std::expected<ServerEntry, app::CodedError> remove_server_rule(StoredServers& list,
                                                                             std::string_view id) {
  if (id == kOfficialId) return fail("CORE_SERVERS_OFFICIAL_BUILT_IN");
  auto it = std::find_if(list.servers.begin(), list.servers.end(),
                         [&](const ServerEntry& e) { return e.id == id; });
  if (it == list.servers.end()) return fail("CORE_SERVERS_NOT_IN_LIST");
  ServerEntry removed = std::move(*it);
  list.servers.erase(it);
  if (list.selected_id == id) list.selected_id = std::string(kOfficialId);
  return removed;
}

[[nodiscard]] Rule select_server_rule(StoredServers& list, std::string_view id) {
  if (id != kOfficialId && !find_entry(list, id)) return fail("CORE_SERVERS_NOT_IN_LIST");
  list.selected_id = std::string(id);
  return {};
}

[[nodiscard]] Rule set_realm_host_key_rule(StoredServers& list, std::string_view id, std::string_view key) {
  auto checked = validate_host_key(key);
  if (!checked) return std::unexpected(checked.error());
  auto* e = find_mutable(list, id);
  if (!e) return fail("CORE_SERVERS_NOT_IN_LIST");
  if (e->kind != ServerKind::ashveil_realm) return fail("CORE_SERVERS_HOST_TO_CONFIRM");
  e->host_public_key = std::move(*checked);
  return {};
}

[[nodiscard]] Rule use_official_install_rule(StoredServers& list, std::string_view id) {
  auto* e = find_mutable(list, id);
  if (!e) return fail("CORE_SERVERS_NOT_IN_LIST");
  if (e->kind != ServerKind::ashveil_realm) return fail("CORE_SERVERS_REALM_ONLY_OFFICIAL_INSTALL");
  e->game_exe_path.reset();
  return {};
}

[[nodiscard]] Rule check_folder_separation(const StoredServers& list, std::string_view id,
                                           const std::filesystem::path& exe,
                                           const std::optional<std::filesystem::path>& official_exe) {
  ServerKind target = ServerKind::official;
  if (id != kOfficialId) {
    const auto* e = find_entry(list, id);
    if (!e) return fail("CORE_SERVERS_NOT_IN_LIST");
    target = e->kind;
  }
  if (target == ServerKind::local && official_exe && paths_overlap(exe, *official_exe)) {
    return fail("CORE_SERVERS_OFFICIAL_FOLDER_LOCAL");
  }
  for (const auto& other : list.servers) {
    if (other.id == id || !other.game_exe_path) continue;
    const bool tested = target == ServerKind::local ||
                        (target == ServerKind::ashveil_realm && other.kind != ServerKind::official) ||
                        (target == ServerKind::official && other.kind == ServerKind::local);
    if (tested && paths_overlap(exe, platform::utf8_path(*other.game_exe_path))) {
      app::log_core_error("CORE_SERVERS_FOLDER_SHARED", other.name);
      return fail("CORE_SERVERS_FOLDER_SHARED");
    }
  }
  return {};
}

[[nodiscard]] Rule set_server_folder_rule(StoredServers& list, std::string_view id,
                                          const std::filesystem::path& exe,
                                          const std::optional<std::filesystem::path>& official_exe) {
  if (id == kOfficialId) return fail("CORE_SERVERS_OFFICIAL_FOLDER_SEPARATE");
  if (auto ok = check_folder_separation(list, id, exe, official_exe); !ok) return ok;
  find_mutable(list, id)->game_exe_path = app::path_text(exe);
  return {};
}

StoredServers sanitize_loaded_servers(const std::optional<std::string>& selected_id,
                                      std::vector<ServerEntry> entries) {
  StoredServers out;
  for (auto& e : entries) {
    if (out.servers.size() >= kMaxServers) break;
    if (!is_entry_id(e.id) || find_entry(out, e.id)) continue;
    auto name = validate_server_name(e.name);
    if (!name) continue;
    e.name = std::move(*name);
    if (e.kind == ServerKind::official) continue;
    if (e.kind == ServerKind::ashveil_realm) {
      auto realm = validate_realm_name(e.realm_name.value_or(""));
      if (!realm) continue;
      e.realm_name = std::move(*realm);
      e.backend_url.reset();
      if (e.host_public_key) {
        auto key = validate_host_key(*e.host_public_key);
        if (key)
          e.host_public_key = std::move(*key);
        else
          e.host_public_key.reset();
      }
    } else {
      auto address = normalize_server_address(e.backend_url.value_or(""));
      if (!address) continue;
      e.backend_url = std::move(*address);
      e.realm_name.reset();
      e.host_public_key.reset();
    }
    if (e.game_exe_path && trimmed(*e.game_exe_path).empty()) e.game_exe_path.reset();
    out.servers.push_back(std::move(e));
  }
  if (selected_id && (*selected_id == kOfficialId || find_entry(out, *selected_id)))
    out.selected_id = *selected_id;
  return out;
}

bool server_entries_equal(const std::vector<ServerEntry>& a, const std::vector<ServerEntry>& b) {
  return a == b;
}

}  // namespace qlm::servers
