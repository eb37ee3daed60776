#pragma once
// One file that a runtime release places into the game folder, with the digest and size it must
// have: the runtime library and its extra files by their name in the executable's folder, the
// content paks by their path below the game's root folder.
#include <cstdint>
#include <string>

namespace qlm::files {

struct RuntimeTarget {
  std::string path;
  std::string sha256;  // ASCII capitals lowered, every other byte as the source gave it
  std::uint64_t size = 0;
  bool content_pak = false;
  friend bool operator==(const RuntimeTarget&, const RuntimeTarget&) = default;
};

}  // namespace qlm::files
