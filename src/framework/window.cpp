#include "framework/window.hpp"

namespace qlm::fw {

Json WindowState::to_json() const {
  return Json{{"label", label},         {"width", width},         {"height", height},
              {"zoom", zoom},           {"maximized", maximized}, {"minimized", minimized},
              {"visible", visible},     {"focused", focused}};
}

}  // namespace qlm::fw
