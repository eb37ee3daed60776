#pragma once
// The general category of a code point by the Unicode 17.0 tables: runs of code points generated
// at build time from the Unicode character database (tools/unicode_categories.mjs), so the text
// rules of the modules do not depend on the Unicode version of the system's ICU.
#include <cstddef>
#include <cstdint>

namespace qlm::text {

enum class GeneralCategory : std::uint8_t {
  Lu,
  Ll,
  Lt,
  Lm,
  Lo,  // letters
  Mn,
  Mc,
  Me,  // marks
  Nd,
  Nl,
  No,  // numbers
  Pc,
  Pd,
  Ps,
  Pe,
  Pi,
  Pf,
  Po,  // punctuation
  Sm,
  Sc,
  Sk,
  So,  // symbols
  Zs,
  Zl,
  Zp,  // separators
  Cc,
  Cf,
  Cs,
  Co,
  Cn,  // other: control, format, surrogate, private use, unassigned
};

// Code points above U+10FFFF are unassigned.
GeneralCategory general_category(char32_t c) noexcept;

namespace unicode17 {
// The generated table: run i covers the code points from kRunStarts[i] to the next run's start.
extern const std::uint32_t kRunStarts[];
extern const std::uint8_t kRunCategories[];
extern const std::size_t kRuns;
}  // namespace unicode17

}  // namespace qlm::text
