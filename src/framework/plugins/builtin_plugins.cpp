/*
 * Serves two page commands, opening an address and checking for a newer version. An address goes
 * to the backend only when the grant's scope id leads to a pattern list and one of its patterns
 * matches. The update check leaves the calling thread at once and answers later through its copy
 * of the reply, while a refusal or an opened address is answered before `handle` returns.
 */
#include "framework/plugins/builtin_plugins.hpp"

#include <algorithm>

#include "framework/app.hpp"
#include "framework/plugins/updater.hpp"
#include "platform/url.hpp"

namespace qlm::fw {
namespace {

// Patterns and addresses are compared as a browser would read them (WHATWG parse): exact scheme,
// host and port; a pattern ending in "/*" admits every path below its own. Addresses carrying
// user info are never opened.
bool matches(const std::string& pattern, std::string_view url) {
  const bool prefix = pattern.ends_with("/*");
  auto p = platform::parse_url(prefix ? std::string_view(pattern).substr(0, pattern.size() - 2) : pattern);
  auto u = platform::parse_url(url);
  if (!p || !u || !u->username.empty() || !u->password.empty()) return false;
  if (!prefix) return u->href() == p->href();
  if (u->scheme != p->scheme || u->host != p->host || u->port != p->port) return false;
  std::string base = p->path;
  if (!base.ends_with('/')) base += '/';
  return u->path.starts_with(base);
}

}  // namespace

bool url_in_scope(const std::vector<std::string>& patterns, std::string_view url) {
  return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& p) { return matches(p, url); });
}

bool OpenerPlugin::handle(App& app, std::string_view command, Invocation& inv, std::optional<int> scope) {
  if (command != "open_url") return false;
  auto it = inv.args.find("url");
  if (it == inv.args.end() || !it->is_string()) {
    inv.reply->reject(
        Json("invalid args `url` for command `open_url`: command open_url missing required key url"));
    return true;
  }
  const std::string url = it->get<std::string>();
  const auto& scopes = app.context().acl.url_scopes;
  // A grant without a scope id, or with an id that has no list, ends up at `end()` and is refused.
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

bool UpdaterPlugin::handle(App& app, std::string_view command, Invocation& inv, std::optional<int>) {
  if (command != "check") return false;
  // A missing, negative or fractional timeout leaves this empty, so `check` uses its own default;
  // larger values are cut to 300,000 ms, five minutes.
  std::optional<std::chrono::milliseconds> timeout;
  if (auto it = inv.args.find("timeout"); it != inv.args.end() && it->is_number_unsigned())
    timeout = std::chrono::milliseconds(std::min<std::uint64_t>(it->get<std::uint64_t>(), 300'000));
  // The check is a network call: it runs on the task runtime, never on the main thread.
  app.runtime().spawn([&app, reply = inv.reply, timeout] {
    auto answer = app.runtime().run_blocking([&app, timeout]() -> std::expected<Json, std::string> {
      auto updater = Updater::build(app.context());
      if (!updater) return std::unexpected(updater.error());
      auto found = updater->check(timeout);
      if (!found) return std::unexpected(found.error());
      return *found ? available_update_json(**found) : Json(nullptr);
    });
    // Two layers can fail: the outer one when the blocking run gave no result, the inner one with
    // the message from `build` or `check`.
    if (!answer)
      reply->reject(Json("update check failed"));
    else if (!*answer)
      reply->reject(Json(answer->error()));
    else
      reply->resolve(std::move(**answer));
  });
  return true;
}

}  // namespace qlm::fw
