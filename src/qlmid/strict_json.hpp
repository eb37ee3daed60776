#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace qlm::qlmid {

// Reads a reply body as exactly one JSON value: white space around it allowed, nothing else
// after it, arrays and objects nested less than 128 deep. A key that occurs twice in an object
// keeps the key but its value becomes a discarded value, so a record decoder refuses it when
// the key is one of its fields and skips it otherwise.
std::optional<nlohmann::json> parse_reply_json(std::string_view text);

// The member `key` of an object: none when absent; a discarded value when duplicated.
const nlohmann::json* find_member(const nlohmann::json& object, std::string_view key);

}  // namespace qlm::qlmid
