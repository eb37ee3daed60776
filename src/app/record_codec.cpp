/*
 * Holds the codec's non-template ends: turning a parsed tree into a free-form JSON value, and
 * writing a JSON value as text.
 */
#include "app/record_codec.hpp"

namespace qlm::app::codec_detail {

nlohmann::ordered_json to_ordered_json(const JsonNode& n) {
  switch (n.kind) {
    case Kind::null:
      return nullptr;
    case Kind::boolean:
      return n.boolean;
    case Kind::negative:
      return n.negative;
    case Kind::unsigned_int:
      return n.unsigned_int;
    case Kind::floating:
      return n.floating;
    case Kind::string:
      return n.text;
    case Kind::array: {
      auto arr = nlohmann::ordered_json::array();
      for (const auto& item : n.items) arr.push_back(to_ordered_json(item));
      return arr;
    }
    case Kind::object: {
      // A generic value keeps the last of duplicate keys.
      auto obj = nlohmann::ordered_json::object();
      // Overwriting keeps the key's first position: a=1, b=2, a=3 gives a=3, b=2.
      for (const auto& [k, v] : n.members) obj[k] = to_ordered_json(v);
      return obj;
    }
  }
  return nullptr;
}

// Turns the library's exception into a RecordError. Indent -1 gives one line without added spaces,
// 2 gives the indented layout.
[[nodiscard]] std::expected<std::string, RecordError> dump(const nlohmann::ordered_json& j, Layout layout) {
  try {
    return j.dump(layout == Layout::indented ? 2 : -1);
  } catch (const nlohmann::json::exception& e) {
    // Text that is not valid UTF-8 cannot be written.
    return std::unexpected(RecordError{e.what()});
  }
}

}  // namespace qlm::app::codec_detail
