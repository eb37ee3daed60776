#include "pay/qr_code.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace qlm::pay {
namespace {

QrSymbol symbol_of(std::vector<std::string> rows) {
  QrSymbol s;
  s.size = static_cast<int>(rows.size());
  for (const auto& row : rows)
    for (char c : row) s.dark.push_back(c == '#');
  return s;
}

TEST(QrCode, RunsOfDarkModulesBecomeOnePathItemEach) {
  EXPECT_EQ(render_qr(symbol_of({"###", "...", "#.#"})), "M4 4h3v1h-3z M4 6h1v1h-1z M6 6h1v1h-1z");
  EXPECT_EQ(render_qr(symbol_of({"..", ".."})), "");
}

TEST(QrCode, TextsEncodeAtLevelMInTheSmallestVersion) {
  auto small = encode_qr("TLYVcEkukp1RvQhnYfoThFsRj9ZHPEDYcV");
  ASSERT_TRUE(small);
  // 34 bytes at level M need version 3 (29 modules).
  EXPECT_EQ(small->size, 29);
  auto view = qr_view_of("A");
  ASSERT_TRUE(view);
  EXPECT_EQ(view->side, 29u);  // version 1 and the quiet zones
  EXPECT_TRUE(std::regex_match(view->path, std::regex(R"(M\d+ \d+h\d+v1h-\d+z( M\d+ \d+h\d+v1h-\d+z)*)")));
  // The finder pattern's top row: seven dark modules at the top-left corner.
  EXPECT_TRUE(view->path.starts_with("M4 4h7v1h-7z"));
  EXPECT_TRUE(encode_qr(std::string(512, 'a')));
  EXPECT_FALSE(encode_qr(std::string(513, 'a')));
}

}  // namespace
}  // namespace qlm::pay
