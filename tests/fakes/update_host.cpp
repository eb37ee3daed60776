/*
 * Adds the launcher's update routes to a ContentHost, which is given "/files/" as its prefix. The
 * constructor registers the reply for update checks with nothing to offer, and the publishing
 * methods place manifests, packages and offers at their paths. The static path builders serve both
 * publishing and address building, so a published path and the URL handed to a test cannot drift
 * apart.
 */
#include "fakes/update_host.hpp"

namespace qlm::fakes {

UpdateHost::UpdateHost() : ContentHost("/files/") {
  // One handler covers all targets, archs and versions below the prefix, with an empty 204 reply.
  on_prefix("GET", "/launcher/v1/updates/", [](const RecordedRequest&) {
    FakeReply reply;
    reply.status = 204;
    return reply;
  });
}

std::string UpdateHost::runtime_base() const { return base_url() + "/launcher/v1/runtime"; }

std::string UpdateHost::runtime_manifest_path(const std::string& channel) {
  return "/launcher/v1/runtime/" + channel;
}

std::string UpdateHost::runtime_manifest_url(const std::string& channel) const {
  return base_url() + runtime_manifest_path(channel);
}

void UpdateHost::publish_runtime_manifest(const std::string& channel, std::string json) {
  publish(runtime_manifest_path(channel), std::move(json));
}

std::string UpdateHost::file_url(const std::string& sha256) const { return url_prefix() + sha256; }

std::string UpdateHost::publish_package(const std::string& name, std::string bytes) {
  publish("/packages/" + name, std::move(bytes));
  return base_url() + "/packages/" + name;
}

std::string UpdateHost::launcher_update_path(const std::string& target, const std::string& arch,
                                             const std::string& current) {
  return "/launcher/v1/updates/" + target + "/" + arch + "/" + current;
}

void UpdateHost::offer_launcher_update(const std::string& target, const std::string& arch,
                                       const std::string& current, std::string json) {
  publish(launcher_update_path(target, arch, current), std::move(json));
}

std::string UpdateHost::host() const { return base_url(); }

}  // namespace qlm::fakes
