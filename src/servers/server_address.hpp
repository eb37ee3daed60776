#pragma once
// Server addresses: one normal form (scheme, host, and the port when not the default; https, or
// http for a loopback host only) or a precise refusal; the official backend; the backend of a
// local server and of the selected server.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/coded_error.hpp"
#include "servers/server_model.hpp"

namespace qlm::servers {

struct LocalServerBackend {
  std::string server_id;
  std::string backend_url;  // in normal form
  friend bool operator==(const LocalServerBackend&, const LocalServerBackend&) = default;
};

// The official game backend's address (a setting; built in as http://127.0.0.1:3000).
std::string official_backend_address();

[[nodiscard]] std::expected<std::string, app::CodedError> normalize_server_address(std::string_view address);

// 1 to 253 bytes of dot-separated labels, each 1 to 63 of a-z, 0-9 and "-", not starting or
// ending with "-".
bool is_valid_host_name(std::string_view host) noexcept;

// Whether a normal-form address is the official backend. Never true while the official address
// is plain http, so a local server may then use that loopback address.
bool is_official_address(std::string_view normal_address);

// None for official and realm entries.
[[nodiscard]] std::expected<std::optional<LocalServerBackend>, app::CodedError> local_server_backend(
    const ServerEntry& entry);

// The effective selection ("official" when the stored one names no entry).
std::string effective_selection(const StoredServers& list);

// None when the effective selection is the official server or a realm. With an expected id that
// is not the effective selection: CORE_SERVERS_SELECTED_CHANGED.
[[nodiscard]] std::expected<std::optional<LocalServerBackend>, app::CodedError> selected_local_backend(
    const StoredServers& list, std::optional<std::string_view> expected_id);

}  // namespace qlm::servers
