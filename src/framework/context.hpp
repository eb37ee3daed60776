#pragma once
// The application context: the constant record the framework learns the program from.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/acl.hpp"
#include "framework/json.hpp"
#include "framework/window.hpp"

namespace qlm::fw {

struct PackageInfo {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string description;
  std::string authors;
  std::string program;
};

struct AssetResponse {
  std::string body;  // decompressed bytes; empty when `brotli` holds the answer
  std::string content_type;
  std::optional<std::string> csp;  // pages only
  // The asset's bytes as the set keeps them, Brotli-compressed (serve_compressed only); they live
  // as long as the provider.
  std::string_view brotli;
};

class AssetProvider {
 public:
  virtual ~AssetProvider() = default;
  // The answer for a request path, with the fallbacks of the asset set; none when nothing answers.
  virtual std::optional<AssetResponse> serve(std::string_view path) const = 0;
  // The same answer for a client that takes Brotli: an asset kept compressed comes as stored, in
  // `brotli`, rather than decompressed. Pages always come decompressed (their host changes them).
  virtual std::optional<AssetResponse> serve_compressed(std::string_view path) const { return serve(path); }
};

struct AppContext {
  PackageInfo package;
  std::vector<WindowDecl> windows;  // declared windows (created by code, not at start)
  std::string csp;
  std::string dev_csp;
  std::shared_ptr<const AssetProvider> assets;
  AclTables acl;
  Json updater = Json::object();
  std::vector<std::uint8_t> default_icon_rgba;  // 16 x 16, rows top to bottom

  const WindowDecl* window_decl(std::string_view label) const {
    for (const auto& w : windows)
      if (w.label == label) return &w;
    return nullptr;
  }
};

}  // namespace qlm::fw
