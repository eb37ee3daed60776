#include "platform/display_devices.hpp"

#include <windows.h>
#include <devguid.h>
#include <setupapi.h>

#include "platform/display_facts_file.hpp"

namespace qlm::platform {
namespace {

std::u16string utf16(const wchar_t* text) {
  std::u16string out;
  for (; text != nullptr && *text != L'\0'; ++text) out.push_back(static_cast<char16_t>(*text));
  return out;
}

// The first `max` of the facts a test build stands in for the machine's displays.
template <class T>
std::vector<T> first(std::vector<T> v, std::size_t max) {
  if (v.size() > max) v.resize(max);
  return v;
}

}  // namespace

std::vector<RawDisplayMode> enumerate_display_modes(std::size_t max) {
  if (auto facts = display_facts_override()) return first(facts->modes, max);
  std::vector<RawDisplayMode> modes;
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  for (DWORD i = 0; modes.size() < max && EnumDisplaySettingsW(nullptr, i, &mode); ++i) {
    modes.push_back({mode.dmPelsWidth, mode.dmPelsHeight});
  }
  return modes;
}

std::optional<RawDisplayMode> current_display_mode() {
  if (auto facts = display_facts_override()) return facts->current;
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  if (!EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode) || mode.dmPelsWidth == 0)
    return std::nullopt;
  return RawDisplayMode{mode.dmPelsWidth, mode.dmPelsHeight};
}

std::vector<RawDisplayDevice> enumerate_display_devices(std::size_t max) {
  if (auto facts = display_facts_override()) return first(facts->devices, max);
  std::vector<RawDisplayDevice> devices;
  DISPLAY_DEVICEW device{};
  device.cb = sizeof device;
  for (DWORD i = 0; devices.size() < max && EnumDisplayDevicesW(nullptr, i, &device, 0); ++i) {
    devices.push_back({utf16(device.DeviceString), (device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE) != 0});
    device = DISPLAY_DEVICEW{};
    device.cb = sizeof device;
  }
  return devices;
}

// The device descriptions of the display class's present devices, from the device manager.
std::optional<std::vector<std::u16string>> display_class_descriptions(std::size_t max) {
  if (auto facts = display_facts_override()) return first(facts->adapters, max);
  HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVCLASS_DISPLAY, nullptr, nullptr, DIGCF_PRESENT);
  if (set == INVALID_HANDLE_VALUE) return std::nullopt;
  std::vector<std::u16string> names;
  SP_DEVINFO_DATA info{};
  info.cbSize = sizeof info;
  for (DWORD i = 0; names.size() < max && SetupDiEnumDeviceInfo(set, i, &info); ++i) {
    wchar_t text[512] = {};
    DWORD type = 0;
    if (SetupDiGetDeviceRegistryPropertyW(set, &info, SPDRP_DEVICEDESC, &type, reinterpret_cast<BYTE*>(text),
                                          sizeof text - sizeof(wchar_t), nullptr) &&
        type == REG_SZ) {
      names.push_back(utf16(text));
    }
  }
  SetupDiDestroyDeviceInfoList(set);
  return names;
}

}  // namespace qlm::platform
