#pragma once
// The feed's own strict JSON reader: one forward pass, bounded depth, items and members,
// duplicate keys and control characters refused, every failure a one-byte code.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "qlm-adopted-feed/result.hpp"

namespace qlm::feed {

struct JsonMember;

class JsonValue {
 public:
  // In the order of the alternatives below.
  enum class Kind : std::uint8_t { Null, Boolean, Integer, Number, String, Array, Object };

  JsonValue() = default;
  static JsonValue make_null();
  static JsonValue make_boolean(bool b);
  static JsonValue make_integer(std::uint64_t v);
  static JsonValue make_number();
  static JsonValue make_string(std::string s);
  static JsonValue make_array(std::vector<JsonValue> items);
  static JsonValue make_object(std::vector<JsonMember> members);

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool is_null() const { return kind() == Kind::Null; }
  bool is_boolean() const { return kind() == Kind::Boolean; }
  // An unsigned value below 2^53 written without sign, fraction or exponent in at most 16 digits.
  bool is_integer() const { return kind() == Kind::Integer; }
  // Any other well-formed number; it carries no value.
  bool is_number() const { return kind() == Kind::Number; }
  bool is_string() const { return kind() == Kind::String; }
  bool is_array() const { return kind() == Kind::Array; }
  bool is_object() const { return kind() == Kind::Object; }

  // Each accessor answers an empty or zero value for a value of another kind.
  bool boolean() const;
  std::uint64_t integer() const;
  const std::string& string() const;
  const std::vector<JsonValue>& items() const;
  const std::vector<JsonMember>& members() const;

 private:
  struct NumberTag {};
  // One compact value per node: a hostile document's many small values stay small.
  std::variant<std::monostate, bool, std::uint64_t, NumberTag, std::string, std::vector<JsonValue>,
               std::vector<JsonMember>>
      data_;
};

struct JsonMember {
  std::string key;
  JsonValue value;
};

// Fixed by each document reader, never by the input.
struct JsonLimits {
  unsigned max_depth = 0;    // container levels that may nest
  unsigned max_items = 0;    // items in one array
  unsigned max_members = 0;  // members in one object, nested objects included
  bool integers_only = false;
};

// The reader's position over one document. Exposed for the grammar's two entry points below.
struct JsonReadState {
  std::string_view input;
  std::uint64_t position = 0;
  JsonLimits limits;
};

// Reads one whole document: whitespace, one value, whitespace, end of input.
[[nodiscard]] Result<JsonValue> parse_feed_json(std::span<const std::uint8_t> input,
                                                const JsonLimits& limits);
[[nodiscard]] Result<JsonValue> parse_feed_json(std::string_view input, const JsonLimits& limits);

// The grammar's steps; both advance the position. read_json_string starts after the opening
// quotation mark.
[[nodiscard]] Result<JsonValue> read_json_value(JsonReadState& state, unsigned depth);
[[nodiscard]] Result<std::string> read_json_string(JsonReadState& state);

// A borrowed view of one object with a "used" flag per member.
class JsonObjectReader {
 public:
  explicit JsonObjectReader(const JsonValue& object);

  const std::vector<JsonMember>& members() const { return *members_; }
  bool empty() const { return members_->empty(); }
  // The value of the member with this key (byte for byte), marked used; none when absent.
  const JsonValue* find(std::string_view key);

 private:
  friend FeedCode check_unknown_members(JsonObjectReader&& reader);
  const std::vector<JsonMember>* members_;
  std::vector<bool> used_;
};

// 20 when the value is not an object.
[[nodiscard]] Result<JsonObjectReader> object_reader(const JsonValue& value);
// The member's value, marked used; 19 when there is none.
[[nodiscard]] Result<const JsonValue*> required_member(JsonObjectReader& reader, std::string_view key);
// The member's value, marked used, or null when absent.
const JsonValue* optional_member(JsonObjectReader& reader, std::string_view key);
// 255 when every member was looked up, else 18.
FeedCode check_unknown_members(JsonObjectReader&& reader);

}  // namespace qlm::feed
