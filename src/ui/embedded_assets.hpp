#pragma once
// The asset provider over the embedded web interface: lookup by path with the page fallbacks,
// per-request decompression, content types, and the page policy with the script hashes.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/context.hpp"
#include "ui/embedded_assets_data.hpp"

namespace qlm::ui {

class EmbeddedAssets final : public fw::AssetProvider {
 public:
  EmbeddedAssets(EmbeddedAssetSet set, std::string page_policy);

  std::optional<fw::AssetResponse> serve(std::string_view path) const override;
  std::optional<fw::AssetResponse> serve_compressed(std::string_view path) const override;

  // The entry stored under exactly `path`, decompressed.
  std::optional<std::string> get_asset(std::string_view path) const;
  std::vector<std::string> script_hashes() const;
  // Inline-script hashes of a page: none of the pages holds an inline script.
  std::vector<std::string> page_script_hashes(std::string_view) const { return {}; }
  // The page policy with the script hashes added to `script-src`.
  std::string page_policy(std::string_view page_path) const;
  std::vector<std::string> paths() const;

 private:
  const EmbeddedEntry* find(std::string_view path) const;
  // The entry a request path names, with the page fallbacks.
  const EmbeddedEntry* resolve(std::string_view raw) const;
  std::optional<fw::AssetResponse> answer(const EmbeddedEntry& e, bool compressed) const;
  EmbeddedAssetSet set_;
  std::string policy_;
  std::unordered_map<std::string_view, const EmbeddedEntry*> by_path_;
};

std::string content_type_for(std::string_view path);
std::string percent_decode(std::string_view text);

}  // namespace qlm::ui
