/*
 * Answers the questions about display modes, the current mode and graphics adapters on Linux. Each
 * public call takes a new set of facts, either the override or a reading of the kernel's files
 * under the given roots, and cuts its list to the caller's maximum. Nothing is cached here, so two
 * calls can disagree when a monitor is plugged in between them. Files that can't be read become
 * empty text or a fallback name rather than an error.
 */
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/display_devices.hpp"
#include "platform/linux/drm_display_facts.hpp"

namespace qlm::platform {
namespace linux_display {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Kernel attribute files end in a line break, so values pass through here before they are
// compared. Text of blanks alone gives an empty string, which also keeps the `substr` below from
// starting at npos.
std::string trimmed(std::string s) {
  const auto ws = " \t\r\n";
  const auto a = s.find_first_not_of(ws);
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(ws) - a + 1);
}

// Directory order is unspecified; sorting gives the same first connector and adapter order on
// every read. A missing folder gives an empty list.
std::vector<fs::path> sorted_entries(const fs::path& dir) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) out.push_back(it->path());
  std::sort(out.begin(), out.end());
  return out;
}

std::u16string utf16(std::string_view text) { return display_text_utf16(text); }

// "1920x1080", "1920x1080i": the size, or none.
std::optional<RawDisplayMode> parse_mode(const std::string& line) {
  const auto x = line.find('x');
  if (x == std::string::npos || x == 0) return std::nullopt;
  RawDisplayMode m;
  try {
    std::size_t used = 0;
    // `used` must reach the x, so "19a0x1080" is refused, having stopped after two digits. The
    // height has no such test: "1920x1080i" stops at the i and gives 1080.
    m.width = static_cast<std::uint32_t>(std::stoul(line.substr(0, x), &used));
    if (used != x) return std::nullopt;
    m.height = static_cast<std::uint32_t>(std::stoul(line.substr(x + 1), &used));
    if (used == 0) return std::nullopt;
  } catch (...) {
    // `stoul` throws when there are no digits or the number is too large; such a line is simply
    // not a mode.
    return std::nullopt;
  }
  return m;
}

// The vendor's and the device's names from a PCI name database, "Vendor Device".
std::optional<std::string> pci_name(const std::vector<fs::path>& databases, const std::string& vendor,
                                    const std::string& device) {
  // The first database that lists the vendor settles the answer, even if it lacks the device; the
  // vendor's name is then returned alone. The ids must be four lower-case hex digits, as `hex_id`
  // leaves them for a PCI id, because they are compared byte for byte.
  for (const auto& db : databases) {
    std::ifstream in(db);
    if (!in) continue;
    std::string line, vendor_name;
    bool in_vendor = false;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      if (line[0] != '\t') {
        // Vendors start at the first column and their devices follow indented, so the next
        // unindented line ends the block.
        if (in_vendor) break;
        if (line.size() > 6 && line.compare(0, 4, vendor) == 0 && line[4] == ' ') {
          in_vendor = true;
          vendor_name = trimmed(line.substr(4));
        }
        continue;
      }
      // One tab marks a device, two tabs a subsystem of it; the test of the second character skips
      // the latter.
      if (in_vendor && line.size() > 7 && line[1] != '\t' && line.compare(1, 4, device) == 0 &&
          line[5] == ' ')
        return vendor_name + " " + trimmed(line.substr(5));
    }
    if (in_vendor) return vendor_name;
  }
  return std::nullopt;
}

std::string adapter_name(const FactRoots& roots, const fs::path& pci_device, const std::string& vendor,
                         const std::string& device) {
  // The NVIDIA driver reports the marketing name itself.
  if (auto info =
          read_text(roots.proc / "driver" / "nvidia" / "gpus" / pci_device.filename() / "information")) {
    std::istringstream lines(*info);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("Model:", 0) == 0) return trimmed(line.substr(6));
  }
  if (auto named = pci_name(roots.pci_ids, vendor, device)) return *named;
  static const std::map<std::string, std::string> kVendors{
      {"10de", "NVIDIA"}, {"1002", "AMD"}, {"8086", "Intel"}};
  const auto known = kVendors.find(vendor);
  // Keeps the raw ids in the name so an unlisted card can still be told apart: "AMD graphics
  // adapter (1002:abcd)".
  return (known != kVendors.end() ? known->second + " graphics adapter" : std::string("Graphics adapter")) +
         " (" + vendor + ":" + device + ")";
}

// "0x10DE" with a line break becomes "10de"; a file that could not be read becomes an empty id,
// which matches no class or vendor.
std::string hex_id(const std::optional<std::string>& raw) {
  std::string v = raw ? trimmed(*raw) : std::string();
  if (v.rfind("0x", 0) == 0) v = v.substr(2);
  std::transform(v.begin(), v.end(), v.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return v;
}

}  // namespace

DisplayFacts read_drm_display_facts(const FactRoots& roots) {
  DisplayFacts facts;
  for (const auto& entry : sorted_entries(roots.sys / "class" / "drm")) {
    const auto name = entry.filename().string();
    // Connectors are named like card0-HDMI-A-1; card0 itself and render nodes are passed over.
    if (name.rfind("card", 0) != 0 || name.find('-') == std::string::npos) continue;
    // Compared whole, since "disconnected" contains the same word.
    if (trimmed(read_text(entry / "status").value_or("")) != "connected") continue;
    std::istringstream lines(read_text(entry / "modes").value_or(""));
    bool first = true;
    for (std::string line; std::getline(lines, line);) {
      auto mode = parse_mode(trimmed(line));
      if (!mode) continue;
      // The first connected connector with a readable mode supplies the current mode, and later
      // connectors leave it alone. Their modes are still appended, so a size can occur more than
      // once.
      if (first && !facts.current) facts.current = mode;  // the connector's preferred mode comes first
      first = false;
      facts.modes.push_back(*mode);
    }
  }
  for (const auto& dev : sorted_entries(roots.sys / "bus" / "pci" / "devices")) {
    // The class reads like 0x030000, whose leading 03 is the PCI base class for display
    // controllers.
    if (hex_id(read_text(dev / "class")).rfind("03", 0) != 0) continue;
    const auto vendor = hex_id(read_text(dev / "vendor"));
    const auto device = hex_id(read_text(dev / "device"));
    const auto name = utf16(adapter_name(roots, dev, vendor, device));
    // Both lists grow together, so the same index means the same adapter in each. A device without
    // a boot_vga file counts as not the boot one.
    facts.devices.push_back({name, trimmed(read_text(dev / "boot_vga").value_or("")) == "1"});
    facts.adapters.push_back(name);
  }
  return facts;
}

}  // namespace linux_display

namespace {

DisplayFacts facts() {
  // Test builds can stand a display of their choosing in for the machine's.
  if (auto f = display_facts_override()) return *f;
  return linux_display::read_drm_display_facts({});
}

template <class T>
std::vector<T> first(std::vector<T> v, std::size_t max) {
  if (v.size() > max) v.resize(max);
  return v;
}

}  // namespace

std::vector<RawDisplayMode> enumerate_display_modes(std::size_t max) { return first(facts().modes, max); }
std::optional<RawDisplayMode> current_display_mode() { return facts().current; }
std::vector<RawDisplayDevice> enumerate_display_devices(std::size_t max) {
  return first(facts().devices, max);
}
// Holds a list here even when no adapter was found; an empty list stands for that.
std::optional<std::vector<std::u16string>> display_class_descriptions(std::size_t max) {
  return first(facts().adapters, max);
}

}  // namespace qlm::platform
