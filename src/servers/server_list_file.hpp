#pragma once
// servers.json in the application-data folder: its strict reader, its pretty writer, the store
// transaction through which every change goes (one process-wide lock from read to write), new
// entry ids and the start-up pass that returns the selection to the official server.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/coded_error.hpp"
#include "servers/server_model.hpp"

namespace qlm::servers {

inline constexpr std::string_view kServersFile = "servers.json";

// The file form: version (written 1, read and ignored), the selection and the entries.
struct ServersFile {
  std::uint32_t version = 0;
  std::optional<std::string> selected_id;
  std::vector<ServerEntry> servers;
};

struct ServersRead {
  StoredServers list;
  // The file exists and is readable but does not parse: the list is the default one.
  bool damaged = false;
  std::string bytes;  // the file as read (for setting a damaged one aside)
};

// Missing file: the default list. A file that cannot be read (a folder, a link, too large, not
// UTF-8): CORE_SERVERS_STORE_READ.
[[nodiscard]] std::expected<ServersRead, app::CodedError> read_servers_file(
    const std::filesystem::path& folder);
// Never fails: any failure reads as the default list.
StoredServers load_servers_file_in(const std::filesystem::path& folder);
StoredServers load_servers_file();

// The exact bytes written (two-space pretty JSON, no final line feed).
[[nodiscard]] std::expected<std::string, app::CodedError> encode_servers_file(const StoredServers& list);
[[nodiscard]] std::expected<void, app::CodedError> save_servers_file(const std::filesystem::path& folder,
                                                                     const StoredServers& list);

// A fresh id ("s-" and 12 hex digits) that no entry of the list has.
std::string new_server_id(const StoredServers& list);

// One change of the list under the store lock: read, apply `rule`, and only when the list
// changed set a damaged file aside (copied to servers.json.bad) and save. A rule failure writes
// nothing. Answers whether the file was written.
using ListRule = std::function<std::expected<void, app::CodedError>(StoredServers&)>;
[[nodiscard]] std::expected<bool, app::CodedError> servers_transaction(const std::filesystem::path& folder,
                                                                       const ListRule& rule);

[[nodiscard]] std::expected<ServerEntry, app::CodedError> remove_server_body(
    const std::filesystem::path& folder, std::string_view id);
[[nodiscard]] std::expected<ServerEntry, app::CodedError> add_server_body(const std::filesystem::path& folder,
                                                                          const NewServer& server);
[[nodiscard]] std::expected<void, app::CodedError> select_server_body(const std::filesystem::path& folder,
                                                                      std::string_view id);
[[nodiscard]] std::expected<void, app::CodedError> set_realm_host_key_body(
    const std::filesystem::path& folder, std::string_view id, std::string_view key);
[[nodiscard]] std::expected<void, app::CodedError> use_official_install_body(
    const std::filesystem::path& folder, std::string_view id);

// The start-up pass: the selection returns to "official". True when the stored selection was
// another server (the file was then rewritten).
[[nodiscard]] std::expected<bool, app::CodedError> migrate_servers_file_in(
    const std::filesystem::path& folder);
[[nodiscard]] std::expected<bool, app::CodedError> migrate_servers_file();

// The lax view the first-run flow reads in other state folders: the `gameExePath` of the first
// "official" element of `servers` that has one; none when the file does not fit that view.
std::optional<std::string> lax_official_game_exe_path(const std::filesystem::path& servers_file);
// The same view of the file's bytes.
std::optional<std::string> lax_official_game_exe_path_of(std::string_view bytes);

}  // namespace qlm::servers

template <>
struct qlm::app::RecordForm<qlm::servers::ServersFile> {
  using F = qlm::servers::ServersFile;
  static constexpr std::string_view name = "StoredServers";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::refused;
  static constexpr auto fields = std::tuple{
      defaulted("version", &F::version),
      field("selectedId", &F::selected_id),
      defaulted("servers", &F::servers),
  };
};
