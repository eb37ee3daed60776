#include "overlay/runtime_targets.hpp"

namespace qlm::overlay {

std::string lower_ascii_digest(std::string_view digest) {
  std::string out(digest);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace qlm::overlay
