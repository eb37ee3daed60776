#pragma once
// Whether a region of a picture shows anything: a capture of a page whose content area is only
// its background (a screen that did not paint) must not pass as a picture of that screen.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <map>

namespace qlm::test {

struct PixelRegion {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// How a picture keeps a pixel: cairo's ARGB32 is blue, green, red, alpha in memory; a GdkPixbuf
// is red, green, blue (and alpha).
struct PixelLayout {
  int bytes = 4;
  bool blue_first = true;
};

// The pixels of `region`, clipped to the picture, hold something besides their background: the
// region's most common colour counts as the background, and at least 0.2 % of the pixels (and
// 120 of them) must stand out from it by more than a soft gradient does.
inline bool region_shows_content(const std::uint8_t* data, int stride, int width, int height,
                                 PixelRegion region, PixelLayout layout = {}) {
  const int x0 = std::clamp(region.x, 0, width), x1 = std::clamp(region.x + region.width, 0, width);
  const int y0 = std::clamp(region.y, 0, height), y1 = std::clamp(region.y + region.height, 0, height);
  if (x1 <= x0 || y1 <= y0 || !data) return false;
  const auto pixel = [&](int x, int y) {
    const std::uint8_t* p =
        data + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * layout.bytes;
    return layout.blue_first ? std::array<int, 3>{p[2], p[1], p[0]} : std::array<int, 3>{p[0], p[1], p[2]};
  };
  // The background: the most common colour, at 16 levels per channel.
  std::map<int, long> counts;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const auto c = pixel(x, y);
      ++counts[(c[0] >> 4) << 8 | (c[1] >> 4) << 4 | (c[2] >> 4)];
    }
  const int key = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                    return a.second < b.second;
                  })->first;
  const std::array<int, 3> background{((key >> 8) & 15) * 16 + 8, ((key >> 4) & 15) * 16 + 8,
                                      (key & 15) * 16 + 8};
  long standing_out = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const auto c = pixel(x, y);
      const int diff = std::max(
          {std::abs(c[0] - background[0]), std::abs(c[1] - background[1]), std::abs(c[2] - background[2])});
      if (diff > 40) ++standing_out;
    }
  const long area = static_cast<long>(x1 - x0) * (y1 - y0);
  return standing_out >= 120 && standing_out * 1000 >= area * 2;
}

}  // namespace qlm::test
