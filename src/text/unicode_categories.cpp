#include "text/unicode_categories.hpp"

#include <algorithm>

namespace qlm::text {

GeneralCategory general_category(char32_t c) noexcept {
  if (c > 0x10FFFF) return GeneralCategory::Cn;
  const auto* begin = unicode17::kRunStarts;
  const auto* end = unicode17::kRunStarts + unicode17::kRuns;
  // The last run that starts at or before the code point; the first run starts at U+0000.
  const auto* run = std::upper_bound(begin, end, static_cast<std::uint32_t>(c)) - 1;
  return static_cast<GeneralCategory>(unicode17::kRunCategories[run - begin]);
}

}  // namespace qlm::text
