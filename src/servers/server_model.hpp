#pragma once
// The server list in memory: the built-in official server plus up to 32 entries of the player's
// own (network realms and local servers), the rules every entry obeys and the pure operations that
// change a loaded list. Nothing here touches a file, a lock or the network; every failure is a
// coded error text and leaves the list as it was.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/coded_error.hpp"
#include "app/record_codec.hpp"

namespace qlm::servers {

enum class ServerKind { official, ashveil_realm, local };

inline constexpr std::string_view kOfficialId = "official";
inline constexpr std::string_view kOfficialName = "Gravewind: The Ashveil";
inline constexpr std::size_t kMaxServers = 32;

// One game server. `backend_url` is present on local entries and on the official entry only.
struct ServerEntry {
  std::string id;
  ServerKind kind = ServerKind::local;
  std::string name;
  std::optional<std::string> backend_url;
  std::optional<std::string> realm_name;
  std::optional<std::string> game_exe_path;    // text form of the path
  std::optional<std::string> host_public_key;  // realms only, once the player confirmed the host
  friend bool operator==(const ServerEntry&, const ServerEntry&) = default;
};

// What the player asks to add.
struct NewServer {
  std::optional<ServerKind> kind;
  std::optional<std::string> name;
  std::optional<std::string> backend_url;
  std::optional<std::string> realm_name;
};

// The list as loaded: the selection ("official" or an entry's id) and the entries in adding order.
struct StoredServers {
  std::string selected_id = std::string(kOfficialId);
  std::vector<ServerEntry> servers;
};

using Rule = std::expected<void, app::CodedError>;

// Single values. Each answers the trimmed value.
[[nodiscard]] std::expected<std::string, app::CodedError> validate_server_name(std::string_view name);
[[nodiscard]] std::expected<std::string, app::CodedError> validate_realm_name(std::string_view realm_name);
[[nodiscard]] std::expected<std::string, app::CodedError> validate_host_key(std::string_view key);
// 1 to 40 bytes of a-z, 0-9 and "-", never "official".
bool is_entry_id(std::string_view id) noexcept;

// The install root of an executable as lower-cased components (drive or share prefix and plain
// names): its folder without a trailing Morrow/Binaries/Win64 or Binaries/Win64.
std::vector<std::string> install_root_components(const std::filesystem::path& exe);
// True when the two install roots are the same folder or one lies inside the other (an empty
// root overlaps everything).
bool paths_overlap(const std::filesystem::path& a, const std::filesystem::path& b);

// The built-in entry; its folder is the official executable when one is known.
ServerEntry official_server_entry(const std::optional<std::filesystem::path>& official_exe);

const ServerEntry* find_entry(const StoredServers& list, std::string_view id);

// The operations on a loaded list (callers hold the store lock from loading to saving).
[[nodiscard]] std::expected<ServerEntry, app::CodedError> add_server_rule(StoredServers& list,
                                                                          const NewServer& server,
                                                                          std::string new_id);
[[nodiscard]] std::expected<ServerEntry, app::CodedError> remove_server_rule(StoredServers& list,
                                                                             std::string_view id);
[[nodiscard]] Rule select_server_rule(StoredServers& list, std::string_view id);
[[nodiscard]] Rule set_realm_host_key_rule(StoredServers& list, std::string_view id, std::string_view key);
[[nodiscard]] Rule use_official_install_rule(StoredServers& list, std::string_view id);
[[nodiscard]] Rule check_folder_separation(const StoredServers& list, std::string_view id,
                                           const std::filesystem::path& exe,
                                           const std::optional<std::filesystem::path>& official_exe);
[[nodiscard]] Rule set_server_folder_rule(StoredServers& list, std::string_view id,
                                          const std::filesystem::path& exe,
                                          const std::optional<std::filesystem::path>& official_exe);

// Keeps what a file may hold: at most 32 valid entries with unique ids and normal fields, the
// selection only when it names one of them. Never fails; what it cannot repair it drops.
StoredServers sanitize_loaded_servers(const std::optional<std::string>& selected_id,
                                      std::vector<ServerEntry> entries);

bool server_entries_equal(const std::vector<ServerEntry>& a, const std::vector<ServerEntry>& b);

}  // namespace qlm::servers

template <>
struct qlm::app::EnumForm<qlm::servers::ServerKind> {
  static constexpr std::array<std::string_view, 3> spellings{"official", "ashveil_realm", "local"};
  // A kind is exactly one of its three texts, in the file and in the add command alike.
  static constexpr bool object_form = false;
};

template <>
struct qlm::app::RecordForm<qlm::servers::ServerEntry> {
  using E = qlm::servers::ServerEntry;
  static constexpr std::string_view name = "ServerEntry";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::refused;
  static constexpr auto fields = std::tuple{
      field("id", &E::id),
      field("kind", &E::kind),
      field("name", &E::name),
      omitted("backendUrl", &E::backend_url),
      omitted("realmName", &E::realm_name),
      omitted("gameExePath", &E::game_exe_path),
      omitted("hostPublicKey", &E::host_public_key),
  };
};

template <>
struct qlm::app::RecordForm<qlm::servers::NewServer> {
  using N = qlm::servers::NewServer;
  static constexpr std::string_view name = "NewServer";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::refused;
  static constexpr auto fields = std::tuple{
      omitted("kind", &N::kind),
      omitted("name", &N::name),
      omitted("backendUrl", &N::backend_url),
      omitted("realmName", &N::realm_name),
  };
};
