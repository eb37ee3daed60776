// Normalisation form C by Unicode 17.0, whatever the system's ICU knows: the characters new in
// 17.0 compose, and the classic cases of the algorithm hold (ordering, blocking, exclusions,
// singletons, Hangul).
#include <gtest/gtest.h>

#include "text/unicode_text.hpp"

namespace qlm::text {
namespace {

TEST(UnicodeNormalization, FormCByUnicode17) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"new in 17.0: a Kirat Rai vowel pair composes", "Ab\U00016D63\U00016D67", "Ab\U00016D69"},
      {"new in 17.0: and composes again", "\U00016D63\U00016D67\U00016D67", "\U00016D6A"},
      {"a mark joins its letter", "e\u0301", "\u00e9"},
      {"marks are put in canonical order before they join", "a\u0302\u0323", "\u1ead"},
      {"a mark of the same class blocks the second", "a\u0301\u0301", "\u00e1\u0301"},
      {"a starter between blocks", "a\u0062\u0301", "ab\u0301"},
      {"an excluded composite stays decomposed", "\u0915\u093c", "\u0915\u093c"},
      {"an excluded composite is decomposed", "\u0958", "\u0915\u093c"},
      {"a singleton is replaced", "\u212b", "\u00c5"},
      {"a multi-level decomposition recomposes", "\u1e08", "\u1e08"},
      {"Hangul leading and vowel jamo", "\u1100\u1161", "\uac00"},
      {"Hangul with a trailing jamo", "\u1100\u1161\u11a8", "\uac01"},
      {"a Hangul syllable takes a trailing jamo", "\uac00\u11a8", "\uac01"},
      {"no compatibility mapping", "\ufb01\u2460", "\ufb01\u2460"},
      {"a mark with nothing before it", "\u0301a", "\u0301a"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text::to_nfc(c.in), c.out);
  }
  EXPECT_EQ(text::to_nfc("a\xff"), std::nullopt);
  EXPECT_EQ(text::to_nfc("\xed\xa0\x80"), std::nullopt);  // an encoded surrogate
}

// A long run of marks in reverse order is sorted without quadratic work (it would stall here).
TEST(UnicodeNormalization, ALongRunOfMarksIsOrdered) {
  std::string in = "a";
  std::string out = "a";
  for (int i = 0; i < 100000; ++i) in += "\u0301\u0316";
  for (int i = 0; i < 100000; ++i) out += "\u0316";
  out = "\u00e1" + out.substr(1);  // the first acute joins, the others are blocked by it
  for (int i = 1; i < 100000; ++i) out += "\u0301";
  EXPECT_EQ(text::to_nfc(in), out);
}

}  // namespace
}  // namespace qlm::text
