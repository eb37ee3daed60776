/*
 * Reads the server list from its JSON file, changes it and writes it back. Changes go through
 * servers_transaction, which holds one process-wide lock while it reads the file, lets a rule edit
 * a copy, compares the two and saves if they differ. The add, remove, select, host-key, install
 * and migrate functions each supply a rule and pass on its refusal. The plain loaders take no lock
 * and answer any failure with a default list, and the lax readers look for nothing but the
 * official entry's game path.
 */
#include "servers/server_list_file.hpp"

#include <sodium.h>

#include <atomic>
#include <chrono>
#include <mutex>

#include "app/app_data_dir.hpp"
#include "app/json_file_store.hpp"
#include "app/record_codec.hpp"
#include "text/utf8.hpp"
#include "platform/atomic_file.hpp"
#include "platform/process_facts.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::servers {
namespace {

std::unexpected<app::CodedError> fail(std::string_view code) {
  return std::unexpected(app::CodedError{code});
}

// Not recursive: a rule runs while this is held, so it must not start another transaction.
std::mutex& store_lock() {
  static std::mutex lock;
  return lock;
}

// Keeps two seeds made in this process apart even when the clock gives the same time for both.
std::atomic<std::uint32_t>& id_counter() {
  static std::atomic<std::uint32_t> counter{0};
  return counter;
}

// Turns the first six bytes into twelve lowercase digits, high half first: 0xAF becomes "af". The
// digest must hold at least six bytes.
std::string hex6(const unsigned char* digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 6; ++i) {
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 0x0F]);
  }
  return out;
}

struct LaxEntry {
  std::string id;
  std::optional<std::string> game_exe_path;
};
struct LaxFile {
  std::vector<LaxEntry> servers;
};

}  // namespace
}  // namespace qlm::servers

// The two forms stand between the halves of the namespace because a specialisation has to be
// declared in a namespace enclosing its template, and before decode_json first uses it for these
// types.
template <>
struct qlm::app::RecordForm<qlm::servers::LaxEntry> {
  using E = qlm::servers::LaxEntry;
  static constexpr std::string_view name = "ServerEntry";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::refused;  // objects only, as the file is written
  static constexpr auto fields = std::tuple{field("id", &E::id), field("gameExePath", &E::game_exe_path)};
};
template <>
struct qlm::app::RecordForm<qlm::servers::LaxFile> {
  using F = qlm::servers::LaxFile;
  static constexpr std::string_view name = "StoredServers";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::refused;
  static constexpr auto fields = std::tuple{field("servers", &F::servers)};
};

namespace qlm::servers {

// Has three outcomes besides a good list: no file gives a default result, text that does not
// decode gives `damaged` with its bytes kept for the backup copy, and a failed read gives an
// error.
[[nodiscard]] std::expected<ServersRead, app::CodedError> read_servers_file(
    const std::filesystem::path& folder) {
  auto bytes = app::JsonFileStore(folder).read_bytes(kServersFile);
  if (!bytes) return fail("CORE_SERVERS_STORE_READ");
  ServersRead read;
  if (!*bytes) return read;
  read.bytes = std::move(**bytes);
  // An error, not `damaged`: a transaction stops here, so such a file is neither copied nor
  // replaced.
  if (text::utf8::count(read.bytes) == static_cast<std::size_t>(-1)) return fail("CORE_SERVERS_STORE_READ");
  auto file = app::decode_json<ServersFile>(read.bytes);
  if (!file) {
    read.damaged = true;
    return read;
  }
  // The cleaned list is also what a transaction compares against, so cleaning alone does not cause
  // a save.
  read.list = sanitize_loaded_servers(file->selected_id, std::move(file->servers));
  return read;
}

// A caller cannot tell an unreadable or damaged file from an empty list, so the result must not be
// edited and saved back; servers_transaction is the way to change the file.
StoredServers load_servers_file_in(const std::filesystem::path& folder) {
  auto read = read_servers_file(folder);
  return read ? std::move(read->list) : StoredServers{};
}

StoredServers load_servers_file() {
  auto folder = app::app_data_dir();
  return folder ? load_servers_file_in(*folder) : StoredServers{};
}

[[nodiscard]] std::expected<std::string, app::CodedError> encode_servers_file(const StoredServers& list) {
  const ServersFile file{1, list.selected_id, list.servers};
  auto text = app::encode_json(file, app::Layout::indented);
  if (!text) return fail("CORE_SERVERS_STORE_ENCODE");
  return std::move(*text);
}

[[nodiscard]] std::expected<void, app::CodedError> save_servers_file(const std::filesystem::path& folder,
                                                                     const StoredServers& list) {
  // Encoded in full before the file is touched, so a list that cannot be encoded leaves the old
  // file as it was.
  auto text = encode_servers_file(list);
  if (!text) return std::unexpected(text.error());
  auto written = platform::write_file_atomically_staged(folder / platform::utf8_path(kServersFile), *text);
  if (!written) {
    return fail(written.error().stage == platform::AtomicWriteStage::commit ? "CORE_SERVERS_STORE_COMMIT"
                                                                            : "CORE_SERVERS_STORE_SAVE");
  }
  return {};
}

// Makes "s-" and twelve hex digits from a hash of time, process id and counter. If the list
// already holds that id, the next round has a new counter value and so another seed. It checks the
// given list alone, so pass the one being changed.
std::string new_server_id(const StoredServers& list) {
  while (true) {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    // A clock set before 1970 counts as 0; the process id and counter still vary the seed.
    const long long nanos =
        since.count() < 0 ? 0 : std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    const std::string seed = std::to_string(nanos) + "-" + std::to_string(platform::current_process_id()) +
                             "-" + std::to_string(id_counter().fetch_add(1));
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(seed.data()), seed.size());
    std::string id = "s-" + hex6(digest);
    if (!find_entry(list, id)) return id;
  }
}

// Returns true when the file was written and false when the rule left the list equal. A refusal by
// the rule leaves the disk untouched.
[[nodiscard]] std::expected<bool, app::CodedError> servers_transaction(const std::filesystem::path& folder,
                                                                       const ListRule& rule) {
  std::lock_guard lock(store_lock());
  auto read = read_servers_file(folder);
  if (!read) return std::unexpected(read.error());
  // The rule edits a copy, so `read->list` stays as the state to compare with.
  StoredServers list = read->list;
  if (auto applied = rule(list); !applied) return std::unexpected(applied.error());
  // Comes before the backup: a damaged file is left alone, with no copy made, until a rule really
  // changes something.
  if (list.selected_id == read->list.selected_id && server_entries_equal(list.servers, read->list.servers)) {
    return false;
  }
  if (read->damaged) {
    // Copied, not moved: a save that fails afterwards still leaves the old servers.json in place.
    if (!platform::write_file_atomically(folder / platform::utf8_path(std::string(kServersFile) + ".bad"),
                                         read->bytes)) {
      // Without the copy the change is given up, because saving would destroy the last trace of
      // the damaged text.
      return fail("CORE_SERVERS_STORE_DAMAGED");
    }
  }
  if (auto saved = save_servers_file(folder, list); !saved) return std::unexpected(saved.error());
  return true;
}

[[nodiscard]] std::expected<ServerEntry, app::CodedError> remove_server_body(
    const std::filesystem::path& folder, std::string_view id) {
  ServerEntry removed;
  auto done = servers_transaction(folder, [&](StoredServers& list) -> std::expected<void, app::CodedError> {
    auto r = remove_server_rule(list, id);
    if (!r) return std::unexpected(r.error());
    // Filled inside the transaction but returned after it succeeds, so a failed save reports the
    // error and not a removal.
    removed = std::move(*r);
    return {};
  });
  if (!done) return std::unexpected(done.error());
  return removed;
}

[[nodiscard]] std::expected<ServerEntry, app::CodedError> add_server_body(const std::filesystem::path& folder,
                                                                          const NewServer& server) {
  ServerEntry added;
  auto done = servers_transaction(folder, [&](StoredServers& list) -> std::expected<void, app::CodedError> {
    // The id is made under the lock from the list being changed, so no other transaction can add
    // the same id in between.
    auto r = add_server_rule(list, server, new_server_id(list));
    if (!r) return std::unexpected(r.error());
    added = std::move(*r);
    return {};
  });
  if (!done) return std::unexpected(done.error());
  return added;
}

[[nodiscard]] std::expected<void, app::CodedError> select_server_body(const std::filesystem::path& folder,
                                                                      std::string_view id) {
  // The written-or-not answer is dropped: a selection that changes nothing is a success too.
  auto done = servers_transaction(folder, [&](StoredServers& list) { return select_server_rule(list, id); });
  if (!done) return std::unexpected(done.error());
  return {};
}

[[nodiscard]] std::expected<void, app::CodedError> set_realm_host_key_body(
    const std::filesystem::path& folder, std::string_view id, std::string_view key) {
  auto done = servers_transaction(
      folder, [&](StoredServers& list) { return set_realm_host_key_rule(list, id, key); });
  if (!done) return std::unexpected(done.error());
  return {};
}

[[nodiscard]] std::expected<void, app::CodedError> use_official_install_body(
    const std::filesystem::path& folder, std::string_view id) {
  auto done =
      servers_transaction(folder, [&](StoredServers& list) { return use_official_install_rule(list, id); });
  if (!done) return std::unexpected(done.error());
  return {};
}

[[nodiscard]] std::expected<bool, app::CodedError> migrate_servers_file_in(
    const std::filesystem::path& folder) {
  // Here that answer is kept, so the caller learns whether the file was rewritten.
  return servers_transaction(folder,
                             [](StoredServers& list) { return select_server_rule(list, kOfficialId); });
}

[[nodiscard]] std::expected<bool, app::CodedError> migrate_servers_file() {
  auto folder = app::app_data_dir();
  if (!folder) return std::unexpected(folder.error());
  return migrate_servers_file_in(*folder);
}

std::optional<std::string> lax_official_game_exe_path(const std::filesystem::path& servers_file) {
  // The path is split because the store takes a folder and a name; this lets the caller read a
  // file of another name or place.
  auto bytes =
      app::JsonFileStore(servers_file.parent_path()).read_bytes(platform::path_utf8(servers_file.filename()));
  if (!bytes || !*bytes) return std::nullopt;
  return lax_official_game_exe_path_of(**bytes);
}

std::optional<std::string> lax_official_game_exe_path_of(std::string_view bytes) {
  auto file = app::decode_json<LaxFile>(bytes);
  if (!file) return std::nullopt;
  for (const auto& e : file->servers)
    if (e.id == kOfficialId && e.game_exe_path) return e.game_exe_path;
  return std::nullopt;
}

}  // namespace qlm::servers
