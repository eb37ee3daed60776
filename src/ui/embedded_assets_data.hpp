#pragma once
// The generated form of the embedded web interface (see tools/embed_assets.cpp).
#include <cstddef>
#include <cstdint>

namespace qlm::ui {

struct EmbeddedEntry {
  const char* path;  // "/index.html", "/assets/main-....js", ...
  std::uint32_t offset;
  std::uint32_t size;        // compressed
  std::uint32_t plain_size;  // decompressed
};

struct EmbeddedAssetSet {
  const EmbeddedEntry* entries;
  std::size_t count;
  const char* const* script_hashes;  // "'sha256-...'", in the order of the scripts' file names
  std::size_t script_hash_count;
  const unsigned char* blob;
};

EmbeddedAssetSet embedded_asset_set();

}  // namespace qlm::ui
