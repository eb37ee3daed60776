/*
 * Encodes a text as a QR module matrix and draws the dark modules as one SVG path. qr_view_of
 * chains the two steps and passes on an encoding failure as an empty result.
 */
#include "pay/qr_code.hpp"

#include <qrcodegen/qrcodegen.hpp>

#include <stdexcept>

namespace qlm::pay {

std::optional<QrSymbol> encode_qr(std::string_view text) {
  if (text.size() > kMaxQrTextBytes) return std::nullopt;
  try {
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    // With boostEcl off the level stays MEDIUM even where a higher one would fit the same version.
    const auto code = qrcodegen::QrCode::encodeSegments({qrcodegen::QrSegment::makeBytes(bytes)},
                                                        qrcodegen::QrCode::Ecc::MEDIUM, 1, 40, -1,
                                                        /*boostEcl=*/false);
    QrSymbol symbol;
    symbol.size = code.getSize();
    symbol.dark.resize(static_cast<std::size_t>(symbol.size * symbol.size));
    for (int y = 0; y < symbol.size; ++y)
      for (int x = 0; x < symbol.size; ++x)
        symbol.dark[static_cast<std::size_t>(y * symbol.size + x)] = code.getModule(x, y);
    return symbol;
  } catch (const std::exception&) {
    return std::nullopt;  // too long for version 40
  }
}

std::string render_qr(const QrSymbol& symbol) {
  std::string path;
  for (int y = 0; y < symbol.size; ++y) {
    int x = 0;
    while (x < symbol.size) {
      if (!symbol.at(x, y)) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < symbol.size && symbol.at(x, y)) ++x;
      const std::string w = std::to_string(x - start);
      if (!path.empty()) path += ' ';
      // A run of 3 dark modules from x = 2 in row 0 becomes "M6 4h3v1h-3z": a box 3 wide and 1
      // high, shifted by the margin of 4.
      path += "M" + std::to_string(start + kQrQuietZone) + " " + std::to_string(y + kQrQuietZone) + "h" + w +
              "v1h-" + w + "z";
    }
  }
  return path;
}

std::optional<QrView> qr_view_of(std::string_view text) {
  auto symbol = encode_qr(text);
  if (!symbol) return std::nullopt;
  // A symbol of 21 modules gives a side of 21 + 2 * 4 = 29.
  return QrView{render_qr(*symbol), static_cast<std::uint64_t>(symbol->size + 2 * kQrQuietZone)};
}

}  // namespace qlm::pay
