/*
 * Builds a JsonNode tree from JSON text by letting nlohmann's SAX parser call a builder, and names
 * single nodes for error messages. Scalar events pass through put, container starts through open
 * and ends through close; slot picks the place where a new value lands. A handler that returns
 * false stops the parse, and the message it stored becomes the caller's error.
 */
#include "app/json_tree.hpp"

#include <nlohmann/json.hpp>

namespace qlm::app {
namespace {

// Serves one parse. For {"a":[1]}, open fills root_ as the object, key holds "a", open appends
// that member and pushes it, put appends 1 to it, and two closes empty the stack.
class TreeBuilder {
 public:
  using json = nlohmann::json;
  explicit TreeBuilder(const JsonTreeLimits& limits) : limits_(limits) {}
  bool null() { return put(JsonNode{}); }
  bool boolean(bool v) {
    JsonNode n;
    n.kind = JsonNode::Kind::boolean;
    n.boolean = v;
    return put(std::move(n));
  }
  // The parser sends integers written with a minus sign here, so "-0" arrives as 0 and is kept as
  // unsigned_int; the negative kind holds values below zero only.
  bool number_integer(json::number_integer_t v) {
    JsonNode n;
    if (v < 0) {
      n.kind = JsonNode::Kind::negative;
      n.negative = v;
    } else {
      n.kind = JsonNode::Kind::unsigned_int;
      n.unsigned_int = static_cast<std::uint64_t>(v);
    }
    return put(std::move(n));
  }
  bool number_unsigned(json::number_unsigned_t v) {
    JsonNode n;
    n.kind = JsonNode::Kind::unsigned_int;
    n.unsigned_int = v;
    return put(std::move(n));
  }
  // Integers too large for 64 bits arrive here too, so the source text keeps digits that the
  // double may lose.
  bool number_float(json::number_float_t v, const json::string_t& raw) {
    JsonNode n;
    n.kind = JsonNode::Kind::floating;
    n.floating = v;
    n.text = raw;
    return put(std::move(n));
  }
  bool string(json::string_t& v) {
    JsonNode n;
    n.kind = JsonNode::Kind::string;
    n.text = std::move(v);
    return put(std::move(n));
  }
  bool binary(json::binary_t&) { return fail("binary values are not JSON"); }
  bool start_object(std::size_t) { return open(JsonNode::Kind::object); }
  // The member is created when its value arrives. Keys inside dropped containers only overwrite
  // this field, since the next kept member sets its own key first.
  bool key(json::string_t& k) {
    pending_key_ = std::move(k);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(JsonNode::Kind::array); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    error_ = ex.what();
    // Drop the "[json.exception.parse_error.101] " tag; keep the reader's own words.
    if (auto p = error_.find("] "); p != std::string::npos && error_.starts_with("[json.exception"))
      error_ = error_.substr(p + 2);
    return false;
  }

  JsonNode take() { return std::move(root_); }
  const std::string& error() const { return error_; }

 private:
  bool fail(std::string message) {
    error_ = std::move(message);
    return false;
  }
  // Appends an empty node to the innermost open container and returns its address, so call it
  // exactly once per value. Members are appended without a lookup, which keeps duplicate keys.
  JsonNode* slot() {
    if (stack_.empty()) return &root_;
    JsonNode* parent = stack_.back();
    if (parent->kind == JsonNode::Kind::array) return &parent->items.emplace_back();
    return &parent->members.emplace_back(std::move(pending_key_), JsonNode{}).second;
  }
  bool put(JsonNode n) {
    // Values inside a dropped container vanish, while the parser goes on checking their syntax.
    if (dropped_ > 0) return true;
    *slot() = std::move(n);
    return true;
  }
  bool open(JsonNode::Kind kind) {
    // Dropped levels count too: with a maximum of 128, the 129th nested container fails even where
    // nothing is kept.
    if (stack_.size() + dropped_ >= limits_.max_depth) return fail("recursion limit exceeded");
    if (dropped_ > 0 || stack_.size() >= limits_.kept_depth) {
      // Only the outermost dropped container leaves a null. With kept_depth 2, "[[[1]]]" keeps two
      // arrays, the inner one holding null, and the 1 is ignored.
      if (dropped_ == 0) *slot() = JsonNode{};
      ++dropped_;
      return true;
    }
    JsonNode* n = slot();
    n->kind = kind;
    stack_.push_back(n);
    return true;
  }
  bool close() {
    // Dropped containers were never pushed, so their ends must be counted off before stack_ may be
    // popped.
    if (dropped_ > 0) {
      --dropped_;
      return true;
    }
    stack_.pop_back();
    return true;
  }

  JsonTreeLimits limits_;
  std::size_t dropped_ = 0;  // open containers below the kept depth
  JsonNode root_;
  // Pointers stay valid: a container only grows while it is the innermost open one.
  std::vector<JsonNode*> stack_;
  std::string pending_key_;
  std::string error_;
};

}  // namespace

[[nodiscard]] std::expected<JsonNode, std::string> parse_json_tree(std::string_view text) {
  return parse_json_tree(text, JsonTreeLimits{});
}

[[nodiscard]] std::expected<JsonNode, std::string> parse_json_tree(std::string_view text,
                                                                   const JsonTreeLimits& limits) {
  // The reader takes a NUL byte for the end of its input; no JSON text holds one (inside strings
  // control characters are escaped), so a NUL anywhere means the input is not one JSON value.
  if (const auto nul = text.find('\0'); nul != std::string_view::npos)
    return std::unexpected("syntax error: a NUL byte at offset " + std::to_string(nul));
  TreeBuilder builder(limits);
  bool ok = false;
  try {
    // The last two arguments reject text after the value and treat comments as syntax errors.
    ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json,
                                   true, false);
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
  if (!ok) return std::unexpected(builder.error().empty() ? std::string("invalid JSON") : builder.error());
  return builder.take();
}

std::string describe_json_node(const JsonNode& node) {
  switch (node.kind) {
    case JsonNode::Kind::null:
      return "null";
    case JsonNode::Kind::boolean:
      return std::string("boolean `") + (node.boolean ? "true" : "false") + "`";
    case JsonNode::Kind::negative:
      return "integer `" + std::to_string(node.negative) + "`";
    case JsonNode::Kind::unsigned_int:
      return "integer `" + std::to_string(node.unsigned_int) + "`";
    case JsonNode::Kind::floating:
      return "floating point `" + node.text + "`";
    case JsonNode::Kind::string:
      // dump adds the quotes and escapes, so control characters in the value show as escapes in
      // the message.
      return "string " + nlohmann::json(node.text).dump();
    case JsonNode::Kind::array:
      return "sequence";
    case JsonNode::Kind::object:
      return "map";
  }
  return "value";
}

}  // namespace qlm::app
