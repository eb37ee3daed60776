#pragma once
// What the system reports about its displays and graphics adapters, raw: the modes of the default
// display, the desktop's current mode, the display devices with the primary-device mark, and the
// descriptions of the present display-class devices. Names come as UTF-16 units, as the system
// gives them; the graphics settings clean, filter and order everything themselves.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qlm::platform {

struct RawDisplayMode {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct RawDisplayDevice {
  std::u16string device_string;  // the adapter's description
  bool primary = false;          // the adapter drives the primary display
};

// The modes of the default display in the system's order (the same size may repeat at other
// refresh rates), at most `max`.
std::vector<RawDisplayMode> enumerate_display_modes(std::size_t max);
// The desktop's current mode, none when the system cannot say.
std::optional<RawDisplayMode> current_display_mode();
// The display devices in the system's order, at most `max`.
std::vector<RawDisplayDevice> enumerate_display_devices(std::size_t max);
// The descriptions of the present display-class devices in the system's order, at most `max`;
// none when the device list cannot be taken.
std::optional<std::vector<std::u16string>> display_class_descriptions(std::size_t max);

}  // namespace qlm::platform
