#pragma once
// The JSON value type used on the command channel and for events. It keeps object keys in the
// order they were written, so a reply reaches the page with its record's declared key order.
#include <nlohmann/json.hpp>

namespace qlm::fw {
using Json = nlohmann::ordered_json;
}  // namespace qlm::fw
