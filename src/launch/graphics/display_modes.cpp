/*
 * Prepares what the system reports about displays and graphics adapters for use by the launcher.
 * Raw modes are limited to the supported sizes, sorted and stripped of repeats; raw adapter names
 * become trimmed UTF-8 without control characters. Where the system gives no usable answer, the
 * desktop size falls back to a fixed value and the primary adapter name may stay empty.
 */
#include "launch/graphics/display_modes.hpp"

#include <algorithm>

#include "text/utf8.hpp"
#include "platform/display_devices.hpp"
#include "text/unicode_space.hpp"

namespace qlm::launch {

std::vector<Resolution> filter_display_modes(const std::vector<Resolution>& raw) {
  std::vector<Resolution> out;
  for (const auto& r : raw)
    if (r.width >= 800 && r.width <= 7680 && r.height >= 600 && r.height <= 4320) out.push_back(r);
  // Widest first, then tallest. Sorting also puts equal sizes side by side, which std::unique
  // needs to drop them all.
  std::sort(out.begin(), out.end(), [](const Resolution& a, const Resolution& b) {
    return a.width != b.width ? a.width > b.width : a.height > b.height;
  });
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<Resolution> list_display_modes() {
  std::vector<Resolution> raw;
  for (const auto& m : platform::enumerate_display_modes(kMaxDisplayModes))
    raw.push_back({m.width, m.height});
  return filter_display_modes(raw);
}

Resolution desktop_resolution() {
  // A reported size with a zero side counts as no answer; the widest listed mode is tried next,
  // then 1920 by 1080.
  if (auto current = platform::current_display_mode(); current && current->width != 0 && current->height != 0)
    return {current->width, current->height};
  auto modes = list_display_modes();
  if (!modes.empty()) return modes.front();
  return {1920, 1080};
}

std::optional<std::string> clean_adapter_name(const char16_t* units, std::size_t length) {
  std::size_t n = 0;
  while (n < length && units[n] != 0) ++n;
  std::string text;
  std::size_t kept = 0;
  const std::u16string_view name(units, n);
  // The limit counts kept characters, not UTF-16 units, so a surrogate pair counts once.
  for (std::size_t i = 0, len = 0; i < n && kept < kAdapterNameChars; i += len) {
    char32_t cp = text::utf8::decode_utf16(name, i, len);
    // A broken surrogate becomes the replacement character and the rest of the name is still read.
    if (cp == text::utf8::kInvalid) cp = 0xFFFD;
    // Control characters are dropped without using up the limit.
    if (cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F)) continue;
    text::utf8::append(text, cp);
    ++kept;
  }
  const auto trimmed = text::trim_unicode_space(text);
  // A name of nothing but spaces or control characters counts as no name.
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

AdapterFacts display_adapter_names() {
  AdapterFacts facts;
  std::optional<std::string> first_named;
  for (const auto& d : platform::enumerate_display_devices(kMaxAdapters)) {
    auto name = clean_adapter_name(d.device_string.data(), d.device_string.size());
    // A nameless device is passed over even if it is the primary one; the first named device then
    // stands in for it below.
    if (!name) continue;
    if (d.primary) {
      facts.primary = name;
      break;
    }
    if (!first_named) first_named = name;
  }
  if (!facts.primary) facts.primary = first_named;
  if (auto listed = platform::display_class_descriptions(kMaxAdapters)) {
    for (const auto& desc : *listed) {
      // The system's description buffer holds at most 256 units.
      if (auto name = clean_adapter_name(desc.data(), std::min<std::size_t>(desc.size(), 256)))
        facts.listed.push_back(*name);
    }
  }
  return facts;
}

}  // namespace qlm::launch
