#include "framework/plugins/builtin_plugins.hpp"

#include <algorithm>
#include <cctype>

#include "framework/app.hpp"

namespace qlm::fw {
namespace {

struct Address {
  std::string scheme;
  std::string host;  // lower case, with the port when one is given
  std::string rest;  // path, query and fragment as given
};

// Splits an absolute address. Refuses what could make the host mean something else than it
// reads: user info, back slashes, percent escapes or white space in the authority.
std::optional<Address> split_address(std::string_view url) {
  const auto colon = url.find("://");
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  Address a;
  for (char c : url.substr(0, colon)) a.scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string_view after = url.substr(colon + 3);
  const auto end = after.find_first_of("/?#");
  std::string_view authority = after.substr(0, end);
  if (authority.empty()) return std::nullopt;
  for (char c : authority) {
    if (c == '@' || c == '\\' || c == '%' || std::isspace(static_cast<unsigned char>(c)) ||
        static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) {
      return std::nullopt;
    }
    a.host += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (end != std::string_view::npos) a.rest = std::string(after.substr(end));
  if (a.rest.find('\\') != std::string::npos) return std::nullopt;
  return a;
}

bool matches(const std::string& pattern, std::string_view url) {
  const bool prefix = pattern.ends_with("/*");
  auto p = split_address(prefix ? std::string_view(pattern).substr(0, pattern.size() - 2) : pattern);
  auto u = split_address(url);
  if (!p || !u || p->scheme != u->scheme || p->host != u->host) return false;
  if (prefix) return u->rest.starts_with(p->rest + "/");
  return u->rest == p->rest || (p->rest.empty() && u->rest == "/");
}

}  // namespace

bool url_in_scope(const std::vector<std::string>& patterns, std::string_view url) {
  return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& p) { return matches(p, url); });
}

bool OpenerPlugin::handle(App& app, std::string_view command, Invocation& inv, std::optional<int> scope) {
  if (command != "open_url") return false;
  auto it = inv.args.find("url");
  if (it == inv.args.end() || !it->is_string()) {
    inv.reply->reject(Json("invalid args `url` for command `open_url`: command open_url missing required key url"));
    return true;
  }
  const std::string url = it->get<std::string>();
  const auto& scopes = app.context().acl.url_scopes;
  auto patterns = scope ? scopes.find(*scope) : scopes.end();
  if (patterns == scopes.end() || !url_in_scope(patterns->second, url)) {
    inv.reply->reject(Json("Not allowed to open url " + url));
    return true;
  }
  if (auto opened = app.backend().open_url(url); !opened) {
    inv.reply->reject(Json(opened.error()));
    return true;
  }
  inv.reply->resolve(nullptr);
  return true;
}

bool UpdaterPlugin::handle(App&, std::string_view command, Invocation& inv, std::optional<int>) {
  if (command != "check") return false;
  // Checking and installing launcher updates belongs to the launcher-update subsystem, which
  // is not part of this build yet.
  inv.reply->reject(Json("update check unavailable"));
  return true;
}

}  // namespace qlm::fw
