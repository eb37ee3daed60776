#pragma once
// Whether a command's answer has the shape its declaration gives (framework/reply_shape.hpp): the
// interface's reply types come from those shapes, so an answer that departs from its declaration
// is a fault of the one or the other. The hosted test app checks every answer it receives.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/json.hpp"

namespace qlm::test {

// Where `value` departs from `shape` ("reply.items[2].state: ..."), or none when it fits. A record
// fits with exactly its declared keys: one it does not declare is a departure too.
inline std::optional<std::string> reply_mismatch(const fw::Json& shape, const fw::Json& value,
                                                 const std::string& at = "reply") {
  const std::string type = shape.value("type", "");
  const auto wrong = [&](const std::string& expected) -> std::optional<std::string> {
    return at + ": expected " + expected + ", got " + value.dump();
  };
  if (type == "unknown") return std::nullopt;
  if (type == "null") return value.is_null() ? std::nullopt : wrong("null");
  if (type == "boolean") return value.is_boolean() ? std::nullopt : wrong("a boolean");
  if (type == "text") return value.is_string() ? std::nullopt : wrong("a text");
  if (type == "number") return value.is_number() ? std::nullopt : wrong("a number");
  if (type == "texts") {
    if (value.is_string())
      for (const auto& v : shape["values"])
        if (v == value) return std::nullopt;
    return wrong("one of " + shape["values"].dump());
  }
  if (type == "nullable") return value.is_null() ? std::nullopt : reply_mismatch(shape["of"], value, at);
  if (type == "list" || type == "map") {
    if (type == "list" ? !value.is_array() : !value.is_object())
      return wrong(type == "list" ? "a list" : "an object");
    std::size_t i = 0;
    for (auto it = value.begin(); it != value.end(); ++it, ++i) {
      const std::string where = type == "list" ? at + "[" + std::to_string(i) + "]" : at + "." + it.key();
      if (auto bad = reply_mismatch(shape["of"], *it, where)) return bad;
    }
    return std::nullopt;
  }
  if (type == "one_of") {
    std::string why;
    for (const auto& s : shape["of"]) {
      auto bad = reply_mismatch(s, value, at);
      if (!bad) return std::nullopt;
      why += "\n  " + *bad;
    }
    return at + ": fits none of its shapes:" + why;
  }
  if (type == "record") {
    if (!value.is_object()) return wrong("a record");
    for (const auto& f : shape["fields"]) {
      const std::string key = f["key"];
      if (!value.contains(key)) {
        if (f["optional"].get<bool>()) continue;
        return at + ": missing `" + key + "`";
      }
      if (auto bad = reply_mismatch(f["shape"], value[key], at + "." + key)) return bad;
    }
    for (auto it = value.begin(); it != value.end(); ++it) {
      bool declared = false;
      for (const auto& f : shape["fields"]) declared = declared || f["key"] == it.key();
      if (!declared) return at + ": `" + it.key() + "` is not declared";
    }
    return std::nullopt;
  }
  return at + ": no shape of type `" + type + "`";
}

// Whether a refusal is one of the failures its command declares: a coded error text ("CODE" or
// "CODE {...}") whose code the declaration names, or none when it fits. A command that declares
// none (`.fails({})`) refuses with no coded error; one that declares nothing (a test's own
// command), and a refusal that is no coded error (a framework text, a service record), fit.
inline std::optional<std::string> failure_mismatch(
    const std::optional<std::vector<std::string_view>>& declared, const fw::Json& refusal) {
  if (!declared || !refusal.is_string()) return std::nullopt;
  const std::string text = refusal.get<std::string>();
  if (!text.starts_with("CORE_")) return std::nullopt;
  const std::string code = text.substr(0, text.find(' '));
  if (std::find(declared->begin(), declared->end(), code) != declared->end()) return std::nullopt;
  return "refused with " + code + ", which it does not declare among its failures";
}

}  // namespace qlm::test
