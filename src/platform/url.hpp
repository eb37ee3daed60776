#pragma once
// Absolute URLs of the special schemes (http, https, ws, wss, ftp, file), parsed as the WHATWG
// URL standard does: scheme and host lowercased, IPv4 number forms and IPv6 serialised, hosts
// percent-decoded and run through IDNA, default ports dropped, dot segments resolved.
// Other schemes are not parsed (none).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qlm::platform {

struct Url {
  std::string scheme;                   // lowercase, without ':'
  std::string username;                 // percent-encoded
  std::string password;                 // percent-encoded
  std::string host;                     // serialised: domain, dotted IPv4 or [IPv6]; empty only for file URLs
  std::optional<std::uint16_t> port;    // none when absent or the scheme's default
  std::string path;                     // serialised, beginning with '/'
  std::optional<std::string> query;     // without '?'; present (maybe empty) when '?' was given
  std::optional<std::string> fragment;  // without '#'

  std::string href() const;
  friend bool operator==(const Url&, const Url&) = default;
};

std::optional<Url> parse_url(std::string_view input);

// The URL's explicit port, else its scheme's default (http and ws 80, https and wss 443, ftp 21);
// none for a scheme without a default.
std::optional<std::uint16_t> url_port_or_default(const Url& url);

}  // namespace qlm::platform
