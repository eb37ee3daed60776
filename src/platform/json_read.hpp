#pragma once
// The one reader of JSON that comes from outside the program: command bodies, service replies
// and files. One value, only white space after it, containers nested at most `max_depth` deep
// (deeper documents fail instead of building a tree whose copy, comparison or printing would
// recurse without bound), and no key given twice in any object (a reply or body that names a
// key twice is not read as either copy). The record codec's
// tree reader (`app/json_tree.hpp`) keeps the same depth bound.
//
// And the small member helpers of the readers that walk a parsed reply.
#include <cstddef>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace qlm::platform {

inline constexpr std::size_t kMaxJsonDepth = 128;

struct JsonReadRules {
  // Containers nested deeper fail the read (the outermost container counts as one level).
  std::size_t max_depth = kMaxJsonDepth;
  // A key given twice in one object fails the read; when switched off its last value is kept.
  bool refuse_duplicate_keys = true;
};

enum class JsonReadFault { syntax, too_deep, duplicate_key };

struct JsonReadError {
  JsonReadFault fault = JsonReadFault::syntax;
  std::string message;  // the reader's words, for logs and framework texts; holds no input
};

[[nodiscard]] std::expected<nlohmann::json, JsonReadError> read_json(std::string_view text,
                                                                     const JsonReadRules& rules = {});
// The same with object members kept in their order (the framework's `fw::Json`).
[[nodiscard]] std::expected<nlohmann::ordered_json, JsonReadError> read_ordered_json(
    std::string_view text, const JsonReadRules& rules = {});

// The member of an object, or a null value when the value is no object or has no such member.
template <class Json>
const Json& json_member(const Json& object, const char* name) {
  static const Json absent;
  if (!object.is_object()) return absent;
  const auto found = object.find(name);
  return found == object.end() ? absent : *found;
}

// Whether the value is an object with that member (null included).
template <class Json>
bool json_has(const Json& object, const char* name) {
  return object.is_object() && object.contains(name);
}

// The text of a string value, or null.
template <class Json>
const std::string* json_text(const Json& value) {
  return value.is_string() ? &value.template get_ref<const std::string&>() : nullptr;
}

}  // namespace qlm::platform
