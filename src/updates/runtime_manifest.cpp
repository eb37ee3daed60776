#include "updates/runtime_manifest.hpp"

#include "overlay/runtime_targets.hpp"

namespace qlm::updates {

[[nodiscard]] std::expected<RuntimeManifest, std::string> parse_runtime_manifest(std::string_view body) {
  auto manifest = app::decode_json<RuntimeManifest>(body);
  if (!manifest) return std::unexpected(manifest.error().message);
  return std::move(*manifest);
}

std::vector<files::RuntimeTarget> runtime_file_list(const RuntimeManifest& manifest) {
  return overlay::collect_runtime_targets<ExtraFile, ContentPak>(
      files::RuntimeTarget{std::string(kRuntimeLibrary), overlay::lower_ascii_digest(manifest.sha256),
                           manifest.size, false},
      manifest.extra_files, manifest.content_paks);
}

}  // namespace qlm::updates
