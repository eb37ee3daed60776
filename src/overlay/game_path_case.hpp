#pragma once
// Overlay paths name the same file when they are equal with the ASCII letters A to Z folded to
// lower case (the game's file system ignores case); every other byte must match exactly.
#include <string_view>

namespace qlm::overlay {

constexpr char fold_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool same_game_path(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold_ascii(a[i]) != fold_ascii(b[i])) return false;
  return true;
}

}  // namespace qlm::overlay
