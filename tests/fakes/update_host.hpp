#pragma once
// A TLS update host on the content host: runtime manifests of the release channels at
// "/launcher/v1/runtime/CHANNEL", the runtime files by digest under "/files/", and the launcher's
// own update: the check at "/launcher/v1/updates/TARGET/ARCH/VERSION" (204 until an update is
// offered) and its package at "/packages/NAME".
#include <string>

#include "fakes/content_host.hpp"

namespace qlm::fakes {

class UpdateHost : public ContentHost {
 public:
  UpdateHost();

  // "https://127.0.0.1:PORT/launcher/v1/runtime"
  [[nodiscard]] std::string runtime_base() const;
  [[nodiscard]] std::string runtime_manifest_url(const std::string& channel) const;
  [[nodiscard]] static std::string runtime_manifest_path(const std::string& channel);
  void publish_runtime_manifest(const std::string& channel, std::string json);
  // The file's address on this host.
  [[nodiscard]] std::string file_url(const std::string& sha256) const;

  // Serves the package bytes at "/packages/NAME"; answers its address.
  std::string publish_package(const std::string& name, std::string bytes);
  // The check for this target, arch and running version answers the JSON (200).
  void offer_launcher_update(const std::string& target, const std::string& arch, const std::string& current,
                             std::string json);
  [[nodiscard]] static std::string launcher_update_path(const std::string& target, const std::string& arch,
                                                        const std::string& current);
  // "https://127.0.0.1:PORT" (the updater's endpoint host).
  [[nodiscard]] std::string host() const;
};

}  // namespace qlm::fakes
