#pragma once
// The server list commands (list, add, remove, select, use the official install, the local-server
// warning, realm lookup and host-key confirmation) and the game-server probes (status, official
// play, policy). None takes a managed state: each works from the application-data folder and
// the process-wide parts below, which tests may replace.
#include <functional>
#include <memory>
#include <vector>

#include "framework/command.hpp"
#include "platform/credentials/credential_store.hpp"
#include "servers/local_server_consent.hpp"
#include "servers/realm_lookup.hpp"

namespace qlm::commands {

struct ServerCommandParts {
  servers::RealmLookupCache* realm_cache = &servers::realm_lookup_cache();
  servers::RealmDirectory realm_directory = servers::unavailable_realm_directory;
  servers::LocalServerConsent* consent = &servers::local_server_consent();
  // Where a removed local server's saved session is cleared.
  std::function<std::shared_ptr<platform::CredentialStore>()> credentials = [] {
    return platform::make_system_credential_store();
  };
};

std::vector<fw::CommandDecl> server_commands(ServerCommandParts parts = {});
std::vector<fw::CommandDecl> game_server_commands(ServerCommandParts parts = {});

// A record of the record codec as a command reply, in its declared key order.
template <typename T>
fw::Json record_reply(const T& value);

}  // namespace qlm::commands

#include "app/record_codec.hpp"

template <typename T>
qlm::fw::Json qlm::commands::record_reply(const T& value) {
  auto json = app::to_json_value(value);
  return json ? std::move(*json) : fw::Json(nullptr);
}
