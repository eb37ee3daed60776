#pragma once
// The Linux stand-in's source of display facts: the kernel's DRM connectors (their "status" and
// "modes" files) and the PCI display-class devices, named from the NVIDIA driver's own report or
// the PCI name database when one is installed. The folders are parameters so tests can build them.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/display_facts_file.hpp"

namespace qlm::platform::linux_display {

// The modes are those of the connected connectors.
using platform::DisplayFacts;

struct FactRoots {
  std::filesystem::path sys = "/sys";
  std::filesystem::path proc = "/proc";
  std::vector<std::filesystem::path> pci_ids{"/usr/share/misc/pci.ids", "/usr/share/hwdata/pci.ids"};
};

DisplayFacts read_drm_display_facts(const FactRoots& roots);

}  // namespace qlm::platform::linux_display
