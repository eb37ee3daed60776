/*
 * Turns JSON text into an nlohmann tree while holding it to a depth limit and, if asked, to unique
 * keys. The text is first searched for a NUL byte, then the library's event reader calls a builder
 * that places each value in the innermost open container. An event that returns false stops the
 * reader, and the builder keeps the first fault for the caller. The tree is moved out after a full
 * success, so a failed read hands back no partial document. The two public functions differ in
 * whether object members keep their order.
 */
#include "platform/json_read.hpp"

#include <optional>
#include <unordered_set>
#include <vector>

namespace qlm::platform {
namespace {

// Builds the document from the reader's events, holding every container open on a stack of its
// own, so neither reading nor the bound depends on the thread's stack.
template <class Json>
class BoundedBuilder {
 public:
  explicit BoundedBuilder(const JsonReadRules& rules) : rules_(rules) {}

  bool null() { return put(Json(nullptr)); }
  bool boolean(bool v) { return put(Json(v)); }
  bool number_integer(typename Json::number_integer_t v) { return put(Json(v)); }
  bool number_unsigned(typename Json::number_unsigned_t v) { return put(Json(v)); }
  bool number_float(typename Json::number_float_t v, const typename Json::string_t&) { return put(Json(v)); }
  bool string(typename Json::string_t& v) { return put(Json(std::move(v))); }
  bool binary(typename Json::binary_t&) { return fail(JsonReadFault::syntax, "binary values are not JSON"); }
  bool start_object(std::size_t) { return open(Json::object()); }
  // A key event comes while an object is the innermost open container, so the last set in `keys_`
  // is that object's own. With the rule off no sets exist, which is why the rule is tested before
  // `keys_.back()`.
  bool key(typename Json::string_t& k) {
    if (rules_.refuse_duplicate_keys && !keys_.back().insert(k).second) {
      return fail(JsonReadFault::duplicate_key, "the key `" + k + "` is given twice");
    }
    // One pending key is enough at any depth: the value that follows uses it in `put_slot` before
    // a nested object can bring its own first key.
    pending_key_ = std::move(k);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    std::string message = ex.what();
    // Drop the "[json.exception.parse_error.101] " tag; keep the reader's own words.
    if (auto p = message.find("] "); p != std::string::npos && message.starts_with("[json.exception"))
      message = message.substr(p + 2);
    return fail(JsonReadFault::syntax, std::move(message));
  }

  // Moves the tree out, so it is called once, after a successful parse.
  Json take() { return std::move(root_); }
  const std::optional<JsonReadError>& error() const { return error_; }

 private:
  bool fail(JsonReadFault fault, std::string message) {
    if (!error_) error_ = JsonReadError{fault, std::move(message)};
    return false;
  }
  // Where the next value goes; a container only grows while it is the innermost open one, so
  // the pointers on the stack stay valid.
  Json* put_slot(Json&& value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json& parent = *stack_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    // Indexing adds a missing member or finds the present one. With duplicates allowed,
    // {"a":1,"a":2} therefore ends with a = 2.
    Json& slot = parent[pending_key_];
    slot = std::move(value);
    return &slot;
  }
  bool put(Json&& value) {
    put_slot(std::move(value));
    return true;
  }
  bool open(Json&& container) {
    // Tested before the container is added: with a limit of 128, the 128th level opens while the
    // stack holds 127, and the next one fails. A limit of 0 still lets a lone scalar through.
    if (stack_.size() >= rules_.max_depth) {
      return fail(JsonReadFault::too_deep,
                  "containers nest deeper than " + std::to_string(rules_.max_depth) + " levels");
    }
    // Must be asked before the move below, which leaves `container` null.
    const bool object = container.is_object();
    stack_.push_back(put_slot(std::move(container)));
    if (object && rules_.refuse_duplicate_keys) keys_.emplace_back();
    return true;
  }
  bool close() {
    // Mirrors `open`: arrays have no key set, so the type is looked at while the container is
    // still on the stack.
    if (stack_.back()->is_object() && rules_.refuse_duplicate_keys) keys_.pop_back();
    stack_.pop_back();
    return true;
  }

  JsonReadRules rules_;
  Json root_;
  // Non-owning pointers into `root_`, outermost first; the builder must stay where it is while a
  // container is open.
  std::vector<Json*> stack_;
  std::vector<std::unordered_set<std::string>> keys_;
  typename Json::string_t pending_key_;
  std::optional<JsonReadError> error_;
};

template <class Json>
[[nodiscard]] std::expected<Json, JsonReadError> read_with(std::string_view text,
                                                           const JsonReadRules& rules) {
  // The reader would take a NUL byte for the end of its input; no JSON text holds one raw.
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
    return std::unexpected(
        JsonReadError{JsonReadFault::syntax, "a NUL byte at offset " + std::to_string(nul)});
  }
  BoundedBuilder<Json> builder(rules);
  bool ok = false;
  try {
    // The `true` makes anything but white space after the value an error; the last `false` refuses
    // comments.
    ok = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json, true,
                         false);
  } catch (const std::exception& e) {
    // Whatever the parse throws is reported as a syntax fault with the exception's own text, so no
    // standard exception from it reaches the caller.
    return std::unexpected(JsonReadError{JsonReadFault::syntax, e.what()});
  }
  if (!ok) {
    if (builder.error()) return std::unexpected(*builder.error());
    return std::unexpected(JsonReadError{JsonReadFault::syntax, "invalid JSON"});
  }
  return builder.take();
}

}  // namespace

[[nodiscard]] std::expected<nlohmann::json, JsonReadError> read_json(std::string_view text,
                                                                     const JsonReadRules& rules) {
  return read_with<nlohmann::json>(text, rules);
}

[[nodiscard]] std::expected<nlohmann::ordered_json, JsonReadError> read_ordered_json(
    std::string_view text, const JsonReadRules& rules) {
  return read_with<nlohmann::ordered_json>(text, rules);
}

}  // namespace qlm::platform
