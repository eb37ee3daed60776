#include "qlm-adopted-feed/json.hpp"

#include <array>
#include <cstring>

#include "qlm-adopted-feed/feed_code.hpp"
#include "text/utf8.hpp"

namespace qlm::feed {

JsonValue JsonValue::make_null() { return JsonValue(); }

JsonValue JsonValue::make_boolean(bool b) {
  JsonValue v;
  v.data_ = b;
  return v;
}

JsonValue JsonValue::make_integer(std::uint64_t value) {
  JsonValue v;
  v.data_ = value;
  return v;
}

JsonValue JsonValue::make_number() {
  JsonValue v;
  v.data_ = NumberTag{};
  return v;
}

JsonValue JsonValue::make_string(std::string s) {
  JsonValue v;
  v.data_ = std::move(s);
  return v;
}

JsonValue JsonValue::make_array(std::vector<JsonValue> items) {
  JsonValue v;
  v.data_ = std::move(items);
  return v;
}

JsonValue JsonValue::make_object(std::vector<JsonMember> members) {
  JsonValue v;
  v.data_ = std::move(members);
  return v;
}

bool JsonValue::boolean() const {
  const bool* b = std::get_if<bool>(&data_);
  return b != nullptr && *b;
}

std::uint64_t JsonValue::integer() const {
  const std::uint64_t* i = std::get_if<std::uint64_t>(&data_);
  return i != nullptr ? *i : 0;
}

const std::string& JsonValue::string() const {
  static const std::string kEmpty;
  const std::string* s = std::get_if<std::string>(&data_);
  return s != nullptr ? *s : kEmpty;
}

const std::vector<JsonValue>& JsonValue::items() const {
  static const std::vector<JsonValue> kEmpty;
  const auto* items = std::get_if<std::vector<JsonValue>>(&data_);
  return items != nullptr ? *items : kEmpty;
}

const std::vector<JsonMember>& JsonValue::members() const {
  static const std::vector<JsonMember> kEmpty;
  const auto* members = std::get_if<std::vector<JsonMember>>(&data_);
  return members != nullptr ? *members : kEmpty;
}

namespace {

constexpr std::uint64_t kTwoTo53 = std::uint64_t{1} << 53;

// How a byte inside a string is treated by the fast copy: plain printable ASCII, a byte that ends
// the run (quotation mark, backslash, raw control), or one that is copied but must be tested
// (DEL and everything from 0x80).
constexpr std::uint8_t kPlain = 0, kStop = 1, kCheck = 2;
constexpr auto kStringByte = [] {
  std::array<std::uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) {
    t[b] = b < 0x20 || b == '"' || b == '\\' ? kStop : b >= 0x7F ? kCheck : kPlain;
  }
  return t;
}();

bool at_end(const JsonReadState& s) { return s.position >= s.input.size(); }
char peek(const JsonReadState& s) { return s.input[s.position]; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

std::uint64_t load_word(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

bool has_zero_byte(std::uint64_t w) { return ((w - kOnes) & ~w & kHighs) != 0; }

// True when all eight bytes are printable ASCII other than the quotation mark and backslash.
bool plain_word(const char* p) {
  const std::uint64_t w = load_word(p);
  if ((w & kHighs) != 0) return false;                        // 0x80 and above
  if (((w - kOnes * 0x20) & ~w & kHighs) != 0) return false;  // below 0x20
  return !has_zero_byte(w ^ (kOnes * '"')) && !has_zero_byte(w ^ (kOnes * '\\')) &&
         !has_zero_byte(w ^ (kOnes * 0x7F));
}

void skip_whitespace(JsonReadState& s) {
  // Locals, so the loop runs in registers.
  const char* const data = s.input.data();
  const std::uint64_t size = s.input.size();
  std::uint64_t i = s.position;
  while (size - i >= 8 && load_word(data + i) == kOnes * ' ') i += 8;  // runs of padding
  while (i < size) {
    const char c = data[i];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
    ++i;
  }
  s.position = i;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Four hex digits after "\u"; -1 when any is missing or not a digit.
long read_hex4(JsonReadState& s) {
  if (s.input.size() - s.position < 4) return -1;
  long value = 0;
  for (int i = 0; i < 4; ++i) {
    const int d = hex_digit(s.input[s.position + i]);
    if (d < 0) return -1;
    value = value * 16 + d;
  }
  s.position += 4;
  return value;
}

// Decodes well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF) and tests
// each code point for control characters. 255, 12 for bad UTF-8 or 16 for a control character;
// bad UTF-8 anywhere wins over a control character.
FeedCode check_text(std::string_view text) {
  bool control = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b0 = static_cast<std::uint8_t>(text[i]);
    if (b0 >= 0x20 && b0 < 0x7F) {  // printable ASCII, the common case
      ++i;
      continue;
    }
    std::uint32_t cp = 0;
    std::size_t length = 0;
    if (b0 < 0x80) {
      cp = b0;
      length = 1;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
      cp = b0 & 0x1F;
      length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      cp = b0 & 0x0F;
      length = 3;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      cp = b0 & 0x07;
      length = 4;
    } else {
      return code::kJsonSyntax;
    }
    if (text.size() - i < length) return code::kJsonSyntax;
    for (std::size_t k = 1; k < length; ++k) {
      const auto b = static_cast<std::uint8_t>(text[i + k]);
      if ((b & 0xC0) != 0x80) return code::kJsonSyntax;
      cp = (cp << 6) | (b & 0x3F);
    }
    if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return code::kJsonSyntax;
    }
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) control = true;
    i += length;
  }
  return control ? code::kControlCharacter : code::kOk;
}

[[nodiscard]] Result<JsonValue> read_number(JsonReadState& s) {
  const FeedCode form_failure = s.limits.integers_only ? code::kJsonNumber : code::kJsonSyntax;
  const std::uint64_t start = s.position;
  bool negative = false;
  bool fraction = false;
  bool exponent = false;
  if (peek(s) == '-') {
    negative = true;
    ++s.position;
  }
  if (at_end(s) || !is_digit(peek(s))) return fail(form_failure);
  const std::uint64_t digits_start = s.position;
  if (peek(s) == '0') {
    ++s.position;
    if (!at_end(s) && is_digit(peek(s))) return fail(form_failure);  // leading zero
  } else {
    while (!at_end(s) && is_digit(peek(s))) ++s.position;
  }
  const std::uint64_t digits_end = s.position;
  if (!at_end(s) && peek(s) == '.') {
    fraction = true;
    ++s.position;
    if (at_end(s) || !is_digit(peek(s))) return fail(form_failure);
    while (!at_end(s) && is_digit(peek(s))) ++s.position;
  }
  if (!at_end(s) && (peek(s) == 'e' || peek(s) == 'E')) {
    exponent = true;
    ++s.position;
    if (!at_end(s) && (peek(s) == '+' || peek(s) == '-')) ++s.position;
    if (at_end(s) || !is_digit(peek(s))) return fail(form_failure);
    while (!at_end(s) && is_digit(peek(s))) ++s.position;
  }
  (void)start;

  const std::uint64_t digit_count = digits_end - digits_start;
  if (!negative && !fraction && !exponent && digit_count <= 16) {
    std::uint64_t value = 0;
    for (std::uint64_t i = digits_start; i < digits_end; ++i) {
      value = value * 10 + static_cast<std::uint64_t>(s.input[i] - '0');
    }
    if (value < kTwoTo53) return JsonValue::make_integer(value);
  }
  if (s.limits.integers_only) return fail(code::kJsonNumber);
  return JsonValue::make_number();
}

[[nodiscard]] Result<JsonValue> read_array(JsonReadState& s, unsigned depth) {
  ++s.position;  // '['
  std::vector<JsonValue> items;
  skip_whitespace(s);
  if (!at_end(s) && peek(s) == ']') {
    ++s.position;
    return JsonValue::make_array(std::move(items));
  }
  for (;;) {
    skip_whitespace(s);
    if (items.size() >= s.limits.max_items) return fail(code::kJsonTooManyMembers);
    auto item = read_json_value(s, depth + 1);
    if (!item) return fail(item.error());
    items.push_back(std::move(*item));
    skip_whitespace(s);
    if (at_end(s)) return fail(code::kJsonSyntax);
    const char c = peek(s);
    ++s.position;
    if (c == ',') continue;
    if (c == ']') return JsonValue::make_array(std::move(items));
    return fail(code::kJsonSyntax);
  }
}

[[nodiscard]] Result<JsonValue> read_object(JsonReadState& s, unsigned depth) {
  ++s.position;  // '{'
  std::vector<JsonMember> members;
  skip_whitespace(s);
  if (!at_end(s) && peek(s) == '}') {
    ++s.position;
    return JsonValue::make_object(std::move(members));
  }
  for (;;) {
    skip_whitespace(s);
    if (at_end(s) || peek(s) != '"') return fail(code::kJsonSyntax);
    ++s.position;
    auto key = read_json_string(s);
    if (!key) return fail(key.error());
    if (members.size() >= s.limits.max_members) return fail(code::kJsonTooManyMembers);
    for (const auto& m : members) {
      if (m.key == *key) return fail(code::kJsonDuplicateKey);
    }
    skip_whitespace(s);
    if (at_end(s) || peek(s) != ':') return fail(code::kJsonSyntax);
    ++s.position;
    skip_whitespace(s);
    auto value = read_json_value(s, depth + 1);
    if (!value) return fail(value.error());
    members.push_back(JsonMember{std::move(*key), std::move(*value)});
    skip_whitespace(s);
    if (at_end(s)) return fail(code::kJsonSyntax);
    const char c = peek(s);
    ++s.position;
    if (c == ',') continue;
    if (c == '}') return JsonValue::make_object(std::move(members));
    return fail(code::kJsonSyntax);
  }
}

[[nodiscard]] Result<JsonValue> read_literal(JsonReadState& s, std::string_view word, JsonValue value) {
  if (s.input.substr(s.position, word.size()) != word) return fail(code::kJsonSyntax);
  s.position += word.size();
  return value;
}

}  // namespace

[[nodiscard]] Result<std::string> read_json_string(JsonReadState& s) {
  std::string out;
  // Plain printable ASCII needs no UTF-8 or control test; anything else sets this.
  bool needs_check = false;
  for (;;) {
    // Copy a run of plain bytes at once; only quotation marks, backslashes and raw controls stop it.
    const char* const data = s.input.data();
    const std::uint64_t size = s.input.size();
    std::uint64_t run = s.position;
    bool unusual = false;
    // Eight bytes at a time while none of them is a quotation mark, backslash, control byte, DEL
    // or non-ASCII byte; the byte loop below handles the rest.
    while (size - run >= 8 && plain_word(data + run)) run += 8;
    while (run < size) {
      const std::uint8_t kind = kStringByte[static_cast<std::uint8_t>(data[run])];
      if (kind == kStop) break;
      unusual |= kind == kCheck;
      ++run;
    }
    needs_check |= unusual;
    out.append(s.input.data() + s.position, run - s.position);
    s.position = run;
    if (at_end(s)) return fail(code::kJsonSyntax);
    const char c = peek(s);
    ++s.position;
    if (static_cast<std::uint8_t>(c) < 0x20) return fail(code::kControlCharacter);
    if (c == '"') break;
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    needs_check = true;
    if (at_end(s)) return fail(code::kJsonSyntax);
    const char e = peek(s);
    ++s.position;
    switch (e) {
      case '"':
        out.push_back('"');
        break;
      case '/':
        out.push_back('/');
        break;
      case '\\':
        out.push_back('\\');
        break;
      case 'b':
        out.push_back('\b');
        break;
      case 'f':
        out.push_back('\f');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'u': {
        const long unit = read_hex4(s);
        if (unit < 0) return fail(code::kJsonSyntax);
        std::uint32_t cp = static_cast<std::uint32_t>(unit);
        if (cp >= 0xDC00 && cp <= 0xDFFF) return fail(code::kJsonSyntax);  // lone low surrogate
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (s.input.substr(s.position, 2) != "\\u") return fail(code::kJsonSyntax);
          s.position += 2;
          const long low = read_hex4(s);
          if (low < 0xDC00 || low > 0xDFFF) return fail(code::kJsonSyntax);
          cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<std::uint32_t>(low) - 0xDC00);
        }
        text::utf8::append(out, static_cast<char32_t>(cp));
        break;
      }
      default:
        return fail(code::kJsonSyntax);
    }
  }
  if (needs_check) {
    const FeedCode text = check_text(out);
    if (text != code::kOk) return fail(text);
  }
  return out;
}

[[nodiscard]] Result<JsonValue> read_json_value(JsonReadState& s, unsigned depth) {
  if (at_end(s)) return fail(code::kJsonSyntax);
  const char c = peek(s);
  if (c == '"') {
    ++s.position;
    auto text = read_json_string(s);
    if (!text) return fail(text.error());
    return JsonValue::make_string(std::move(*text));
  }
  if (c == '-' || is_digit(c)) return read_number(s);
  if (c == '[' || c == '{') {
    if (depth >= s.limits.max_depth) return fail(code::kJsonDepth);
    return c == '[' ? read_array(s, depth) : read_object(s, depth);
  }
  if (c == 't') return read_literal(s, "true", JsonValue::make_boolean(true));
  if (c == 'f') return read_literal(s, "false", JsonValue::make_boolean(false));
  if (c == 'n') return read_literal(s, "null", JsonValue::make_null());
  return fail(code::kJsonSyntax);
}

[[nodiscard]] Result<JsonValue> parse_feed_json(std::string_view input, const JsonLimits& limits) {
  JsonReadState s{input, 0, limits};
  skip_whitespace(s);
  auto value = read_json_value(s, 0);
  if (!value) return fail(value.error());
  skip_whitespace(s);
  if (!at_end(s)) return fail(code::kJsonSyntax);
  return value;
}

[[nodiscard]] Result<JsonValue> parse_feed_json(std::span<const std::uint8_t> input,
                                                const JsonLimits& limits) {
  return parse_feed_json(std::string_view(reinterpret_cast<const char*>(input.data()), input.size()), limits);
}

JsonObjectReader::JsonObjectReader(const JsonValue& object)
    : members_(&object.members()), used_(object.members().size(), false) {}

const JsonValue* JsonObjectReader::find(std::string_view key) {
  for (std::size_t i = 0; i < members_->size(); ++i) {
    if ((*members_)[i].key == key) {
      used_[i] = true;
      return &(*members_)[i].value;
    }
  }
  return nullptr;
}

[[nodiscard]] Result<JsonObjectReader> object_reader(const JsonValue& value) {
  if (!value.is_object()) return fail(code::kWrongType);
  return JsonObjectReader(value);
}

[[nodiscard]] Result<const JsonValue*> required_member(JsonObjectReader& reader, std::string_view key) {
  const JsonValue* v = reader.find(key);
  if (v == nullptr) return fail(code::kMissingField);
  return v;
}

const JsonValue* optional_member(JsonObjectReader& reader, std::string_view key) { return reader.find(key); }

FeedCode check_unknown_members(JsonObjectReader&& reader) {
  for (bool used : reader.used_) {
    if (!used) return code::kUnknownField;
  }
  return code::kOk;
}

}  // namespace qlm::feed
