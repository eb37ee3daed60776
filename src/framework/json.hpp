#pragma once
// The JSON value type used on the command channel and for events.
#include <nlohmann/json.hpp>

namespace qlm::fw {
using Json = nlohmann::json;
}  // namespace qlm::fw
