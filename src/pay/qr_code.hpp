#pragma once
// QR codes for the interface: a text encoded as the QR standard's symbol (byte mode, level M, the
// smallest version, the lowest-penalty mask) and drawn as SVG path data in module units.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pay/store_views.hpp"

namespace qlm::pay {

// The module matrix, `size` modules a side, row by row from the top-left corner.
struct QrSymbol {
  int size = 0;
  std::vector<bool> dark;
  [[nodiscard]] bool at(int x, int y) const { return dark[static_cast<std::size_t>(y * size + x)]; }
};

inline constexpr std::size_t kMaxQrTextBytes = 512;
// Modules of light margin on every side of the drawn symbol.
inline constexpr int kQrQuietZone = 4;

// None for a text over 512 bytes or one that no version up to 40 holds.
std::optional<QrSymbol> encode_qr(std::string_view text);
// One "Mx yhwv1h-wz" item per run of dark modules in a row, offset by the quiet zone.
std::string render_qr(const QrSymbol& symbol);
// The path and the side (the symbol's size plus both quiet zones).
std::optional<QrView> qr_view_of(std::string_view text);

}  // namespace qlm::pay
