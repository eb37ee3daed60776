#pragma once
// One variable of a started program's environment block.
#include <string>

namespace qlm::launch {

struct EnvironmentEntry {
  std::string name;   // what the block is ordered by
  std::string entry;  // "NAME=VALUE", the name in its own case
};

}  // namespace qlm::launch
