#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "framework_gtk/blank_check.hpp"

namespace qlm::test {
namespace {

// A 200 x 100 picture in cairo's byte order (blue, green, red, alpha), filled with one colour.
struct Picture {
  static constexpr int width = 200;
  static constexpr int height = 100;
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(width * height * 4);
  explicit Picture(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    for (int i = 0; i < width * height; ++i) set(i % width, i / width, r, g, b);
  }
  void set(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    auto* p = &bytes[(static_cast<std::size_t>(y) * width + x) * 4];
    p[0] = b, p[1] = g, p[2] = r, p[3] = 255;
  }
  bool shows(PixelRegion region) const {
    return region_shows_content(bytes.data(), width * 4, width, height, region);
  }
};

constexpr PixelRegion kWhole{0, 0, Picture::width, Picture::height};

TEST(PictureBlankCheck, OnlyTheBackgroundOrASoftGradientIsBlank) {
  EXPECT_FALSE(Picture(3, 12, 21).shows(kWhole));
  Picture gradient(3, 12, 21);
  for (int x = 0; x < Picture::width; ++x)
    for (int y = 0; y < Picture::height; ++y) gradient.set(x, y, 3 + x / 10, 12 + y / 10, 21);
  EXPECT_FALSE(gradient.shows(kWhole));
}

TEST(PictureBlankCheck, TextOnTheBackgroundCountsOnlyInsideTheRegion) {
  Picture page(3, 12, 21);
  // A line of light text in the left half: 160 pixels.
  for (int x = 10; x < 90; ++x)
    for (int y = 40; y < 42; ++y) page.set(x, y, 230, 230, 230);
  EXPECT_TRUE(page.shows(kWhole));
  EXPECT_TRUE(page.shows({0, 0, 100, 100}));
  // The right half, the content area here, holds nothing.
  EXPECT_FALSE(page.shows({100, 0, 100, 100}));
  // A region outside the picture, or empty, shows nothing.
  EXPECT_FALSE(page.shows({300, 0, 50, 50}));
  EXPECT_FALSE(page.shows({0, 0, 0, 0}));
}

TEST(PictureBlankCheck, AFewStrayPixelsAreNotAScreen) {
  Picture page(3, 12, 21);
  for (int x = 0; x < 50; ++x) page.set(x, 0, 255, 255, 255);
  EXPECT_FALSE(page.shows(kWhole));
}

}  // namespace
}  // namespace qlm::test
