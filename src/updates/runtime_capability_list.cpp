#include "updates/runtime_capability_list.hpp"

#include "install/verify/protected_files.hpp"
#include "launch/capabilities/signed_capabilities.hpp"
#include "platform/utf8_path.hpp"
#include "updates/runtime_checks.hpp"
#include "updates/runtime_fetch.hpp"
#include "updates/runtime_manifest.hpp"

namespace qlm::updates {
namespace {

// The answers of the steps before any backend is asked: nothing is published there.
bool manifest_unpublished(const app::CodedError& error) {
  return error.code() == "CORE_GRAVEWIND_MODULE_PENDING" || error.code() == "GRAVEWIND_LAUNCH_UNAVAILABLE";
}

}  // namespace

std::optional<std::vector<std::string>> signed_runtime_capability_names(
    const RuntimeParts& parts, std::string_view channel, const servers::ResolvedServer& server) {
  if (server.entry.kind == servers::ServerKind::local) return std::nullopt;
  auto fetched = runtime_manifest_with_session(parts, channel);
  // A backend that publishes no manifest (yet) has no word; a manifest that should speak but
  // cannot be had, or is refused, gives no capabilities at all.
  if (!fetched)
    return manifest_unpublished(fetched.error()) ? std::nullopt : std::optional(std::vector<std::string>{});
  if (!*fetched) return std::nullopt;
  const RuntimeManifest& manifest = (*fetched)->manifest;
  const auto key = decode_runtime_public_key();
  if (!key) return std::vector<std::string>{};
  auto names = launch::verify_runtime_capabilities(manifest.capabilities, channel, kRuntimeGameBuild,
                                                   manifest.sha256, *key);
  std::optional<std::string> installed;
  if (auto binaries = resolve_game_binaries_dir(server)) {
    if (auto digest = install::verify_protected_file(*binaries / platform::utf8_path(kRuntimeLibrary), true))
      installed = *digest;
  }
  return launch::capabilities_for_channel(std::move(names), manifest.sha256, installed);
}

}  // namespace qlm::updates
