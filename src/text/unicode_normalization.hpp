#pragma once
// Normalisation form C by the Unicode 17.0 tables: canonical decompositions, compositions and the
// canonical ordering ranks of marks, generated at build time from the Unicode character database
// (tools/unicode_normalization.mjs), so names are sent as Unicode 17 composes them whatever the
// system's ICU knows.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qlm::text {

// The scalar values in normalisation form C.
std::vector<char32_t> nfc_scalars(const std::vector<char32_t>& scalars);

namespace unicode17 {
// A code point's full canonical decomposition: `count` parts from `first` in kDecompositionParts.
struct Decomposition {
  char32_t code_point;
  std::uint16_t first;
  std::uint8_t count;
};
struct Composition {
  char32_t first;
  char32_t second;
  char32_t composite;
};
// The canonical combining class as an ordering rank: 0 for starters, and for marks a number that
// orders and equals as their classes do.
struct OrderingRank {
  char32_t code_point;
  std::uint8_t rank;
};
// The generated tables, each sorted by code point (compositions by the pair).
extern const Decomposition kDecompositions[];
extern const std::size_t kDecompositionCount;
extern const char32_t kDecompositionParts[];
extern const Composition kCompositions[];
extern const std::size_t kCompositionCount;
extern const OrderingRank kOrderingRanks[];
extern const std::size_t kOrderingRankCount;
}  // namespace unicode17

}  // namespace qlm::text
