/*
 * Reduces a typed server address to one comparable text or a refusal code, and works out from the
 * stored list which local backend is in use. Normalising checks the raw text first, then the
 * parsed URL, and rebuilds the result from the parsed parts. The other functions rely on that
 * form: the official address is normalised before it is compared, and a stored address must
 * already equal its own normal form. Selection goes through effective_selection, so a stored id
 * that names no entry counts as the official server.
 */
#include "servers/server_address.hpp"

#include <algorithm>
#include <charconv>

#include "text/utf8.hpp"
#include "platform/settings/service_settings.hpp"
#include "platform/url.hpp"
#include "servers/server_text.hpp"

namespace qlm::servers {
namespace {

std::unexpected<app::CodedError> fail(std::string_view code) {
  return std::unexpected(app::CodedError{code});
}

// Tab and the line breaks U+000A to U+000D are not listed because the caller's control range
// already covers them.
bool white_space(char32_t cp) {
  return cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) ||
         cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

bool bad_address_chars(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = 1;
    const char32_t cp = text::utf8::decode(text, i, len);
    if (cp == text::utf8::kInvalid || cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F) || white_space(cp))
      return true;
    i += len;
  }
  return false;
}

// Dotted decimal as the URL standard serialises an IPv4 host; none for anything else.
std::optional<std::array<int, 4>> ipv4_octets(std::string_view host) {
  std::array<int, 4> octets{};
  std::size_t part = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= host.size(); ++i) {
    if (i < host.size() && host[i] != '.') {
      if (host[i] < '0' || host[i] > '9') return std::nullopt;
      continue;
    }
    // Refuses a fifth part, an empty part as in "10..0.1", and more than three digits, which also
    // keeps the conversion below from overflowing.
    if (part >= 4 || i == start || i - start > 3) return std::nullopt;
    int value = 0;
    std::from_chars(host.data() + start, host.data() + i, value);
    if (value > 255) return std::nullopt;
    octets[part++] = value;
    start = i + 1;
  }
  if (part != 4) return std::nullopt;
  return octets;
}

bool refused_ipv4(const std::array<int, 4>& o) {
  const bool zero = o[0] == 0 && o[1] == 0 && o[2] == 0 && o[3] == 0;
  const bool broadcast = o[0] == 255 && o[1] == 255 && o[2] == 255 && o[3] == 255;
  // First octets 224 to 239 are multicast. Private ranges such as 10.x and 192.168.x pass.
  return zero || broadcast || (o[0] >= 224 && o[0] <= 239);
}

// `host` is the bracketed, compressed serialisation.
bool refused_ipv6(std::string_view host) {
  if (host == "[::]") return true;
  const auto inner = host.substr(1);
  const auto group = inner.substr(0, inner.find(':'));
  // Multicast is ff00::/8. "[ff02::1]" gives the group "ff02" and is refused; "[ff::1]" gives
  // "ff", which stands for 00ff, and passes.
  return group.size() == 4 && (group[0] == 'f') && (group[1] == 'f');
}

}  // namespace

std::string official_backend_address() { return platform::service_settings().game_backend_url; }

bool is_valid_host_name(std::string_view host) noexcept {
  if (host.empty() || host.size() > 253) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = host.find('.', start);
    const auto label =
        host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (char c : label)
      if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    if (dot == std::string_view::npos) return true;
    // For a name ending in a dot, `start` now equals the size; the next label is empty and the
    // name is refused.
    start = dot + 1;
  }
}

[[nodiscard]] std::expected<std::string, app::CodedError> normalize_server_address(std::string_view address) {
  const auto text = trimmed(address);
  if (text.empty()) return fail("CORE_SERVERS_ENTER_ADDRESS");
  const std::size_t count = scalar_count(text);
  if (count == static_cast<std::size_t>(-1) || count > 300 || bad_address_chars(text)) {
    return fail("CORE_SERVERS_ADDRESS_CHARS");
  }
  const std::size_t sep = text.find("://");
  if (sep == std::string_view::npos) return fail("CORE_SERVERS_ADDRESS_HTTPS");
  const std::string scheme = ascii_lower(text.substr(0, sep));
  if (scheme != "http" && scheme != "https") return fail("CORE_SERVERS_ONLY_HTTPS");
  auto rest = text.substr(sep + 3);
  if (rest.ends_with('/')) rest.remove_suffix(1);
  if (rest.empty()) return fail("CORE_SERVERS_ADDRESS_NO_HOST");
  // Checked on the raw text because URL parsing can hide these characters; under the URL standard
  // a backslash counts as a slash in http and https addresses.
  if (rest.find_first_of("/?#@\\") != std::string_view::npos) return fail("CORE_SERVERS_ADDRESS_SHAPE");
  auto url = platform::parse_url(scheme + "://" + std::string(rest));
  if (!url) return fail("CORE_SERVERS_ADDRESS_INVALID");
  if (!url->username.empty() || !url->password.empty() || url->query || url->fragment || url->path != "/") {
    return fail("CORE_SERVERS_ADDRESS_SHAPE");
  }
  // An address without a port holds no value here, which does not equal 0, so it passes.
  if (url->port == 0) return fail("CORE_SERVERS_PORT_RANGE");
  if (url->host.empty()) return fail("CORE_SERVERS_ADDRESS_NO_HOST");
  const std::string& host = url->host;
  const bool loopback = host == "localhost" || host == "127.0.0.1" || host == "[::1]";
  if (scheme == "http" && !loopback) return fail("CORE_SERVERS_ONLY_HTTPS_LOOPBACK");
  if (host.front() == '[') {
    if (refused_ipv6(host)) return fail("CORE_SERVERS_IP_INVALID");
  } else if (auto octets = ipv4_octets(host)) {
    if (refused_ipv4(*octets)) return fail("CORE_SERVERS_IP_INVALID");
  } else if (!is_valid_host_name(host)) {
    return fail("CORE_SERVERS_HOST_INVALID");
  }
  std::string normal = scheme + "://" + host;
  if (url->port) normal += ":" + std::to_string(*url->port);
  return normal;
}

bool is_official_address(std::string_view normal_address) {
  auto official = normalize_server_address(official_backend_address());
  if (!official || official->starts_with("http://")) return false;
  return *official == normal_address;
}

[[nodiscard]] std::expected<std::optional<LocalServerBackend>, app::CodedError> local_server_backend(
    const ServerEntry& entry) {
  if (entry.kind != ServerKind::local) return std::optional<LocalServerBackend>{};
  if (!is_entry_id(entry.id)) return fail("CORE_SERVERS_INVALID_ID");
  const std::string stored = entry.backend_url.value_or("");
  auto normal = normalize_server_address(stored);
  // A stored address is refused, not repaired, when normalising would change it. A missing one is
  // read as empty text and fails here as well.
  if (!normal || *normal != stored) return fail("CORE_SERVERS_INVALID_ADDRESS");
  if (is_official_address(stored)) return fail("CORE_SERVERS_OFFICIAL_ADDRESS");
  return std::optional<LocalServerBackend>(LocalServerBackend{entry.id, stored});
}

std::string effective_selection(const StoredServers& list) {
  if (list.selected_id == kOfficialId || find_entry(list, list.selected_id)) return list.selected_id;
  return std::string(kOfficialId);
}

[[nodiscard]] std::expected<std::optional<LocalServerBackend>, app::CodedError> selected_local_backend(
    const StoredServers& list, std::optional<std::string_view> expected_id) {
  const std::string selected = effective_selection(list);
  // Lets a caller that acted on an earlier view of the list find out that the selection has moved
  // since.
  if (expected_id && *expected_id != selected) return fail("CORE_SERVERS_SELECTED_CHANGED");
  if (selected == kOfficialId) return std::optional<LocalServerBackend>{};
  const auto* entry = find_entry(list, selected);
  if (!entry) return fail("CORE_SERVERS_NOT_IN_LIST");
  return local_server_backend(*entry);
}

}  // namespace qlm::servers
