#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "app/json_tree.hpp"

namespace qlm::qlmid {

// Zeros the whole buffer of the text (capacity, not only length) and empties it.
void wipe_text(std::string& text) noexcept;

// Wipes every string inside the value (object keys are kept); other values are left as they are.
void wipe_json_value(nlohmann::json& value) noexcept;

// The same for a parsed tree: string values and the source texts of numbers.
void wipe_json_tree(app::JsonNode& node) noexcept;

}  // namespace qlm::qlmid
