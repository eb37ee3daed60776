/*
 * Brings a sequence of scalar values into normalisation form C in three passes: decompose each
 * character fully, sort each run of marks by rank, then join marks and following characters back
 * onto their starters. The passes depend on that order, because composition detects blocked marks
 * by comparing neighbouring ranks. Lookups are binary searches, so the generated tables must stay
 * sorted.
 */
#include "text/unicode_normalization.hpp"

#include <algorithm>
#include <optional>
#include <span>
#include <tuple>
#include <utility>

namespace qlm::text {
namespace {

using namespace unicode17;

// Hangul syllables compose and decompose by arithmetic, not by table.
constexpr char32_t kSBase = 0xAC00, kLBase = 0x1100, kVBase = 0x1161, kTBase = 0x11A7;
// 21 * 28 = 588 syllables share a leading consonant, and 19 * 588 = 11172 exist in all, U+AC00 to
// U+D7A3.
constexpr char32_t kLCount = 19, kVCount = 21, kTCount = 28, kNCount = kVCount * kTCount,
                   kSCount = kLCount * kNCount;

bool hangul_syllable(char32_t c) { return c >= kSBase && c < kSBase + kSCount; }

// A code point missing from the table gets 0, which makes it a starter.
std::uint8_t rank_of(char32_t c) {
  const std::span<const OrderingRank> ranks(kOrderingRanks, kOrderingRankCount);
  const auto it = std::lower_bound(ranks.begin(), ranks.end(), c,
                                   [](const OrderingRank& r, char32_t v) { return r.code_point < v; });
  return it != ranks.end() && it->code_point == c ? it->rank : 0;
}

void decompose(char32_t c, std::vector<char32_t>& out) {
  if (hangul_syllable(c)) {
    // U+D55C gives s = 10588: leading index 10588 / 588 = 18, vowel index 4 / 28 = 0, trailing
    // index 10588 % 28 = 4, so U+1112 U+1161 U+11AB.
    const char32_t s = c - kSBase;
    out.push_back(kLBase + s / kNCount);
    out.push_back(kVBase + (s % kNCount) / kTCount);
    // Index 0 means no trailing consonant, so kTBase itself is never emitted.
    if (s % kTCount != 0) out.push_back(kTBase + s % kTCount);
    return;
  }
  const std::span<const Decomposition> table(kDecompositions, kDecompositionCount);
  const auto it = std::lower_bound(table.begin(), table.end(), c,
                                   [](const Decomposition& d, char32_t v) { return d.code_point < v; });
  if (it == table.end() || it->code_point != c) {
    out.push_back(c);
    return;
  }
  // The parts are already the full decomposition, so they are not decomposed again.
  out.insert(out.end(), kDecompositionParts + it->first, kDecompositionParts + it->first + it->count);
}

std::optional<char32_t> compose(char32_t first, char32_t second) {
  if (first >= kLBase && first < kLBase + kLCount && second >= kVBase && second < kVBase + kVCount)
    return kSBase + ((first - kLBase) * kVCount + (second - kVBase)) * kTCount;
  // Only a syllable without a trailing consonant can take one: U+D558 + U+11AB gives U+D55C, while
  // U+D55C takes no more.
  if (hangul_syllable(first) && (first - kSBase) % kTCount == 0 && second > kTBase &&
      second < kTBase + kTCount)
    return first + (second - kTBase);
  const std::span<const Composition> table(kCompositions, kCompositionCount);
  const auto key = [](const Composition& p) { return std::pair(p.first, p.second); };
  const auto it = std::lower_bound(
      table.begin(), table.end(), std::pair(first, second),
      [&](const Composition& p, const std::pair<char32_t, char32_t>& v) { return key(p) < v; });
  if (it == table.end() || key(*it) != std::pair(first, second)) return std::nullopt;
  return it->composite;
}

}  // namespace

std::vector<char32_t> nfc_scalars(const std::vector<char32_t>& scalars) {
  std::vector<char32_t> d;
  d.reserve(scalars.size());
  for (const char32_t c : scalars) decompose(c, d);
  // Canonical ordering: a stable sort of each run of marks by rank (never quadratic, however
  // long a run the text brings).
  std::vector<std::pair<std::uint8_t, char32_t>> marked(d.size());
  for (std::size_t i = 0; i < d.size(); ++i) marked[i] = {rank_of(d[i]), d[i]};
  for (std::size_t i = 0; i < marked.size();) {
    std::size_t end = i;
    while (end < marked.size() && marked[end].first != 0) ++end;
    // The sort must be stable: marks of equal rank keep their typed order, which carries meaning.
    // For a, U+0301, U+0323 the lower rank of U+0323 moves it ahead of U+0301.
    if (end - i > 1)
      std::stable_sort(marked.begin() + static_cast<std::ptrdiff_t>(i),
                       marked.begin() + static_cast<std::ptrdiff_t>(end),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
    // A starter leaves the run empty, so step over it by one or the loop would not advance.
    i = end == i ? i + 1 : end;
  }
  std::vector<std::uint8_t> ranks(d.size());
  for (std::size_t i = 0; i < d.size(); ++i) std::tie(ranks[i], d[i]) = marked[i];
  // Composition: each character joins the last starter unless something between them blocks it
  // (a starter, or a mark of the same or a higher rank).
  std::vector<char32_t> out;
  out.reserve(d.size());
  std::optional<std::size_t> starter;
  std::uint8_t last_rank = 0;
  for (std::size_t i = 0; i < d.size(); ++i) {
    const std::uint8_t r = ranks[i];
    // With a starter set, `out` is not empty, so the subtraction cannot wrap. A character right
    // after the starter may always try to join, even another starter, as Hangul vowels do.
    if (starter && (out.size() - 1 == *starter || (last_rank != 0 && last_rank < r))) {
      if (const auto c = compose(out[*starter], d[i])) {
        // The joined character is not appended and `last_rank` stays, so the next one is compared
        // with the last mark really kept.
        out[*starter] = *c;
        continue;
      }
    }
    // Taken before the push, so it is the index the character is about to get. Marks ahead of the
    // first starter are just copied.
    if (r == 0) starter = out.size();
    last_rank = r;
    out.push_back(d[i]);
  }
  return out;
}

}  // namespace qlm::text
