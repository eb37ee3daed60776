#pragma once
// The one strict codec of the program's JSON records.
//
// Declaring a record: specialise RecordForm with its name, whether unknown keys are refused,
// and its fields in the written order.
//
//     struct Staged { std::uint32_t version; std::string channel; std::optional<std::string> note; };
//     template <> struct qlm::app::RecordForm<Staged> {
//         static constexpr std::string_view name = "Staged";   // "struct Staged" in messages
//         static constexpr bool strict = true;                 // refuse unknown keys
//         static constexpr auto fields = std::tuple{
//             field("version", &Staged::version),
//             field("channel", &Staged::channel),
//             omitted("note", &Staged::note),                  // left out when absent
//         };
//     };
//
// Field rules: `field` is required, except that a std::optional member is "or null" (always
// written, null when absent; a missing key reads as none). `omitted` (std::optional member) is left
// out when absent. `defaulted` is always written and reads as the member's default when missing;
// `omitted_when_default` is left out when equal to the default and reads as it when missing.
// `lenient` (std::optional member) drops a bad value alone: a value of the wrong type or out of
// range, null, or a key given twice reads as none instead of refusing the record.
// Enumerations: specialise EnumForm with `spellings` (strings in value order, enum values 0..n-1);
// a value reads from its spelling or from the one-key object form {"spelling": null}, unless the
// form sets `static constexpr bool object_form = false` (exactly the texts, nothing else).
// Other value types (a secret text, say): specialise ValueForm with `read` and `write`, and
// `using written_as = T` when what `write` gives is a T of the codec (the reply shape says so).
// Array form: a record may set `static constexpr ArrayForm arrays` to `exact` (all its values,
// no fewer) or `refused` (objects only); the default takes trailing optional values as missing.
//
// Key case: a record form may set `static constexpr KeyCase keys = KeyCase::camel`; the record is
// then written and read with each key in camelCase ("balance_credits" as "balanceCredits"), and so
// are the records inside it. `CamelCase<R>` is R under that form: the interface's view of a
// service record comes from the record's one field list.
//
// Reading refuses: a missing field, a duplicate field, a value of the wrong type (the record named
// "struct NAME"), an unknown variant ("variant identifier"), integers out of range for the member's
// width or written as floats, and anything but white space after the value. A record may also be
// given as a JSON array of its values in declared order.
#include <array>
#include <concepts>
#include <cstdint>
#include <expected>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/json_tree.hpp"

namespace qlm::app {

struct RecordError {
  std::string message;
};

template <typename T>
struct RecordForm;  // specialised per record

template <typename E>
struct EnumForm;  // specialised per enumeration: static constexpr std::array<std::string_view, N> spellings

// Specialised per extra value type:
//   static bool read(const JsonNode&, T&, std::string& err);
//   static nlohmann::ordered_json write(const T&);
template <typename T>
struct ValueForm;

enum class Presence { required, or_null, omitted, defaulted, omitted_when_default, lenient };

enum class ArrayForm { trailing_optional, exact, refused };

enum class KeyCase { as_declared, camel };

template <typename R, typename M, bool SkipDefault = false>
struct Field {
  static constexpr bool skips_default = SkipDefault;
  std::string_view key;
  M R::*member;
  Presence presence;
};

namespace codec_detail {
template <typename T>
struct is_optional : std::false_type {};
template <typename T>
struct is_optional<std::optional<T>> : std::true_type {};
template <typename T>
struct is_vector : std::false_type {};
template <typename T, typename A>
struct is_vector<std::vector<T, A>> : std::true_type {};
}  // namespace codec_detail

template <typename R, typename M>
constexpr Field<R, M> field(std::string_view key, M R::*member) {
  return {key, member, codec_detail::is_optional<M>::value ? Presence::or_null : Presence::required};
}
template <typename R, typename M>
requires codec_detail::is_optional<M>::value constexpr Field<R, M> omitted(std::string_view key,
                                                                           M R::*member) {
  return {key, member, Presence::omitted};
}
template <typename R, typename M>
requires codec_detail::is_optional<M>::value constexpr Field<R, M> lenient(std::string_view key,
                                                                           M R::*member) {
  return {key, member, Presence::lenient};
}
template <typename R, typename M>
constexpr Field<R, M> defaulted(std::string_view key, M R::*member) {
  return {key, member, Presence::defaulted};
}
// Left out when it equals the member's default value (a status of 0, say); reads as that default.
template <typename R, typename M>
requires std::equality_comparable<M>
constexpr Field<R, M, true> omitted_when_default(std::string_view key, M R::*member) {
  return {key, member, Presence::omitted_when_default};
}

template <typename T>
concept Record = requires {
  { RecordForm<T>::name } -> std::convertible_to<std::string_view>;
  RecordForm<T>::fields;
};
// R with its keys in camelCase, records inside it too (see above).
template <Record R>
struct CamelCase : R {};

template <Record R>
struct RecordForm<CamelCase<R>> {
  static constexpr std::string_view name = RecordForm<R>::name;
  static constexpr bool strict = RecordForm<R>::strict;
  static constexpr KeyCase keys = KeyCase::camel;
  static constexpr auto fields = RecordForm<R>::fields;
  static constexpr ArrayForm arrays = [] {
    if constexpr (requires { RecordForm<R>::arrays; })
      return RecordForm<R>::arrays;
    else
      return ArrayForm::trailing_optional;
  }();
};

template <typename E>
concept CodedEnum = std::is_enum_v<E> && requires {
  EnumForm<E>::spellings;
};
template <typename E>
constexpr bool enum_object_form() {
  if constexpr (requires { EnumForm<E>::object_form; })
    return EnumForm<E>::object_form;
  else
    return true;
}
template <typename T>
concept FormedValue = requires(const JsonNode& n, T& out, std::string& err) {
  { ValueForm<T>::read(n, out, err) } -> std::same_as<bool>;
};

enum class Layout { compact, indented };  // indented: two spaces, one member per line, ": "

namespace codec_detail {

using Kind = JsonNode::Kind;

inline std::string invalid_type(const JsonNode& n, std::string_view expected) {
  return "invalid type: " + describe_json_node(n) + ", expected " + std::string(expected);
}

template <typename I>
std::string_view integer_name() {
  if constexpr (std::is_same_v<I, bool>)
    return "a boolean";
  else if constexpr (std::is_signed_v<I>) {
    switch (sizeof(I)) {
      case 1:
        return "i8";
      case 2:
        return "i16";
      case 4:
        return "i32";
      default:
        return "i64";
    }
  } else {
    switch (sizeof(I)) {
      case 1:
        return "u8";
      case 2:
        return "u16";
      case 4:
        return "u32";
      default:
        return "u64";
    }
  }
}

nlohmann::ordered_json to_ordered_json(const JsonNode& n);

// The case a record's keys are in: camel when its form or a record around it says so.
template <typename R, KeyCase Outer>
constexpr KeyCase record_case() {
  if constexpr (requires { RecordForm<R>::keys; })
    if (RecordForm<R>::keys == KeyCase::camel) return KeyCase::camel;
  return Outer;
}

// Field I's key in camelCase: each "_" dropped and the letter after it raised.
template <typename R, std::size_t I>
struct CamelKey {
  static constexpr std::string_view source = std::get<I>(RecordForm<R>::fields).key;
  static constexpr auto text = [] {
    std::array<char, source.size()> out{};
    std::size_t n = 0;
    bool raise = false;
    for (const char c : source) {
      if (c == '_' && n > 0) {
        raise = true;
        continue;
      }
      out[n++] = raise && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
      raise = false;
    }
    return std::pair{out, n};
  }();
  static constexpr std::string_view value{text.first.data(), text.second};
};

// The keys of R's fields in declared order, in the case given.
template <typename R, KeyCase Case>
struct RecordKeys {
  static constexpr std::size_t count =
      std::tuple_size_v<std::remove_cvref_t<decltype(RecordForm<R>::fields)>>;
  static constexpr auto value = []<std::size_t... I>(std::index_sequence<I...>) {
    if constexpr (Case == KeyCase::camel)
      return std::array<std::string_view, count>{CamelKey<R, I>::value...};
    else
      return std::array<std::string_view, count>{std::get<I>(RecordForm<R>::fields).key...};
  }
  (std::make_index_sequence<count>{});
};

template <typename V, KeyCase Case = KeyCase::as_declared>
bool decode(const JsonNode& n, V& out, std::string& err);

template <typename V, KeyCase Case = KeyCase::as_declared>
nlohmann::ordered_json encode(const V& v, std::string& err);

template <KeyCase Case, typename F, typename M>
bool decode_member(const F& f, const JsonNode& n, M& member, std::string& err) {
  if constexpr (is_optional<M>::value) {
    if (f.presence == Presence::lenient) {
      std::string ignored;
      if (!decode<M, Case>(n, member, ignored)) member.reset();
      return true;
    }
  }
  return decode<M, Case>(n, member, err);
}

template <typename R, KeyCase Outer>
bool decode_record(const JsonNode& n, R& out, std::string& err) {
  using Form = RecordForm<R>;
  constexpr KeyCase Case = record_case<R, Outer>();
  constexpr auto& keys = RecordKeys<R, Case>::value;
  constexpr auto& fields = Form::fields;
  constexpr std::size_t count = std::tuple_size_v<std::remove_cvref_t<decltype(fields)>>;
  const std::string expecting = "struct " + std::string(Form::name);
  std::array<bool, count> seen{};

  constexpr ArrayForm arrays = [] {
    if constexpr (requires { Form::arrays; })
      return Form::arrays;
    else
      return ArrayForm::trailing_optional;
  }();
  if (n.kind == Kind::array && arrays == ArrayForm::refused) {
    err = invalid_type(n, expecting);
    return false;
  }
  if (n.kind == Kind::array) {
    if (n.items.size() > count || (arrays == ArrayForm::exact && n.items.size() != count)) {
      err = "invalid length " + std::to_string(n.items.size()) + ", expected " + expecting + " with " +
            std::to_string(count) + " elements";
      return false;
    }
    bool ok = true;
    std::size_t index = 0;
    std::apply(
        [&](const auto&... f) {
          ((ok = ok &&
                 [&] {
                   const std::size_t i = index++;
                   if (i < n.items.size()) return decode_member<Case>(f, n.items[i], out.*(f.member), err);
                   if (f.presence == Presence::defaulted || f.presence == Presence::omitted ||
                       f.presence == Presence::lenient || f.presence == Presence::omitted_when_default) {
                     out.*(f.member) = {};
                     return true;
                   }
                   err = "invalid length " + std::to_string(n.items.size()) + ", expected " + expecting +
                         " with " + std::to_string(count) + " elements";
                   return false;
                 }()),
           ...);
        },
        fields);
    return ok;
  }
  if (n.kind != Kind::object) {
    err = invalid_type(n, expecting);
    return false;
  }
  for (const auto& [key, value] : n.members) {
    bool matched = false;
    bool ok = true;
    std::size_t index = 0;
    std::apply(
        [&](const auto&... f) {
          (([&] {
             const std::size_t i = index++;
             if (matched || keys[i] != key) return;
             matched = true;
             if (seen[i] && f.presence == Presence::lenient) {
               out.*(f.member) = {};  // neither copy is trusted
               return;
             }
             if (seen[i]) {
               err = "duplicate field `" + key + "`";
               ok = false;
               return;
             }
             seen[i] = true;
             ok = decode_member<Case>(f, value, out.*(f.member), err);
           }()),
           ...);
        },
        fields);
    if (!ok) return false;
    if (!matched && Form::strict) {
      err = "unknown field `" + key + "`, expected ";
      for (std::size_t i = 0; i < count; ++i) err += (i ? ", `" : "one of `") + std::string(keys[i]) + "`";
      return false;
    }
  }
  bool ok = true;
  std::size_t index = 0;
  std::apply(
      [&](const auto&... f) {
        ((ok = ok &&
               [&] {
                 const std::size_t i = index++;
                 if (seen[i]) return true;
                 if (f.presence == Presence::required) {
                   err = "missing field `" + std::string(keys[i]) + "`";
                   return false;
                 }
                 out.*(f.member) = {};
                 return true;
               }()),
         ...);
      },
      fields);
  return ok;
}

template <typename V, KeyCase Case>
bool decode(const JsonNode& n, V& out, std::string& err) {
  if constexpr (is_optional<V>::value) {
    if (n.kind == Kind::null) {
      out.reset();
      return true;
    }
    typename V::value_type inner{};
    if (!decode<typename V::value_type, Case>(n, inner, err)) return false;
    out = std::move(inner);
    return true;
  } else if constexpr (std::is_same_v<V, bool>) {
    if (n.kind != Kind::boolean) {
      err = invalid_type(n, "a boolean");
      return false;
    }
    out = n.boolean;
    return true;
  } else if constexpr (std::is_integral_v<V>) {
    using L = std::numeric_limits<V>;
    if (n.kind == Kind::unsigned_int) {
      if (n.unsigned_int > static_cast<std::uint64_t>(L::max())) {
        err = "invalid value: " + describe_json_node(n) + ", expected " + std::string(integer_name<V>());
        return false;
      }
      out = static_cast<V>(n.unsigned_int);
      return true;
    }
    if (n.kind == Kind::negative) {
      if constexpr (std::is_unsigned_v<V>) {
        err = "invalid value: " + describe_json_node(n) + ", expected " + std::string(integer_name<V>());
        return false;
      } else {
        if (n.negative < static_cast<std::int64_t>(L::min())) {
          err = "invalid value: " + describe_json_node(n) + ", expected " + std::string(integer_name<V>());
          return false;
        }
        out = static_cast<V>(n.negative);
        return true;
      }
    }
    err = invalid_type(n, integer_name<V>());
    return false;
  } else if constexpr (std::is_floating_point_v<V>) {
    switch (n.kind) {
      case Kind::floating:
        out = static_cast<V>(n.floating);
        return true;
      case Kind::unsigned_int:
        out = static_cast<V>(n.unsigned_int);
        return true;
      case Kind::negative:
        out = static_cast<V>(n.negative);
        return true;
      default:
        err = invalid_type(n, "f64");
        return false;
    }
  } else if constexpr (std::is_same_v<V, std::string>) {
    if (n.kind != Kind::string) {
      err = invalid_type(n, "a string");
      return false;
    }
    out = n.text;
    return true;
  } else if constexpr (is_vector<V>::value) {
    if (n.kind != Kind::array) {
      err = invalid_type(n, "a sequence");
      return false;
    }
    V result;
    result.reserve(n.items.size());
    for (const auto& item : n.items) {
      typename V::value_type v{};
      if (!decode<typename V::value_type, Case>(item, v, err)) return false;
      result.push_back(std::move(v));
    }
    out = std::move(result);
    return true;
  } else if constexpr (CodedEnum<V>) {
    constexpr auto& names = EnumForm<V>::spellings;
    // A variant also comes as the one-key object form: its spelling as the key, null as the value.
    const JsonNode* tag = &n;
    if (enum_object_form<V>() && n.kind == Kind::object && n.members.size() == 1) {
      if (n.members[0].second.kind != Kind::null) {
        err = invalid_type(n.members[0].second, "unit variant");
        return false;
      }
      tag = nullptr;
    } else if (n.kind != Kind::string) {
      err = invalid_type(n, "variant identifier");
      return false;
    }
    const std::string& word = tag ? n.text : n.members[0].first;
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == word) {
        out = static_cast<V>(i);
        return true;
      }
    }
    err = "unknown variant `" + word + "`, expected one of ";
    for (std::size_t i = 0; i < names.size(); ++i) err += (i ? ", `" : "`") + std::string(names[i]) + "`";
    return false;
  } else if constexpr (FormedValue<V>) {
    return ValueForm<V>::read(n, out, err);
  } else if constexpr (std::is_same_v<V, nlohmann::ordered_json>) {
    // A free-form value (for example a details object passed through unread).
    out = to_ordered_json(n);
    return true;
  } else {
    static_assert(Record<V>, "declare a RecordForm (or EnumForm) for this type");
    return decode_record<V, Case>(n, out, err);
  }
}

template <typename V, KeyCase Case>
nlohmann::ordered_json encode(const V& v, std::string& err) {
  if constexpr (is_optional<V>::value) {
    if (!v) return nullptr;
    return encode<typename V::value_type, Case>(*v, err);
  } else if constexpr (std::is_same_v<V, bool> || std::is_integral_v<V> || std::is_same_v<V, std::string>) {
    return v;
  } else if constexpr (std::is_floating_point_v<V>) {
    if (v != v || v == std::numeric_limits<V>::infinity() || v == -std::numeric_limits<V>::infinity()) {
      err = "a non-finite number cannot be written as JSON";
      return nullptr;
    }
    return v;
  } else if constexpr (is_vector<V>::value) {
    auto arr = nlohmann::ordered_json::array();
    for (const auto& item : v) arr.push_back(encode<typename V::value_type, Case>(item, err));
    return arr;
  } else if constexpr (CodedEnum<V>) {
    constexpr auto& names = EnumForm<V>::spellings;
    const auto i = static_cast<std::size_t>(v);
    if (i >= names.size()) {
      err = "an enumeration value has no spelling";
      return nullptr;
    }
    return std::string(names[i]);
  } else if constexpr (FormedValue<V>) {
    return ValueForm<V>::write(v);
  } else if constexpr (std::is_same_v<V, nlohmann::ordered_json>) {
    return v;
  } else {
    static_assert(Record<V>, "declare a RecordForm (or EnumForm) for this type");
    constexpr KeyCase Inner = record_case<V, Case>();
    constexpr auto& keys = RecordKeys<V, Inner>::value;
    auto obj = nlohmann::ordered_json::object();
    std::size_t index = 0;
    std::apply(
        [&](const auto&... f) {
          (([&] {
             const std::size_t i = index++;
             const auto& m = v.*(f.member);
             using M = std::remove_cvref_t<decltype(m)>;
             if constexpr (is_optional<M>::value)
               if ((f.presence == Presence::omitted || f.presence == Presence::lenient) && !m) return;
             if constexpr (std::remove_cvref_t<decltype(f)>::skips_default)
               if (m == M{}) return;
             obj[std::string(keys[i])] = encode<M, Inner>(m, err);
           }()),
           ...);
        },
        RecordForm<V>::fields);
    return obj;
  }
}

[[nodiscard]] std::expected<std::string, RecordError> dump(const nlohmann::ordered_json& j, Layout layout);

template <typename Json>
JsonNode from_dom(const Json& j) {
  JsonNode n;
  if (j.is_boolean()) {
    n.kind = Kind::boolean;
    n.boolean = j.template get<bool>();
  } else if (j.is_number_unsigned()) {
    n.kind = Kind::unsigned_int;
    n.unsigned_int = j.template get<std::uint64_t>();
  } else if (j.is_number_integer()) {
    const auto v = j.template get<std::int64_t>();
    n.kind = v < 0 ? Kind::negative : Kind::unsigned_int;
    n.negative = v;
    n.unsigned_int = v < 0 ? 0 : static_cast<std::uint64_t>(v);
  } else if (j.is_number_float()) {
    n.kind = Kind::floating;
    n.floating = j.template get<double>();
    n.text = j.dump();
  } else if (j.is_string()) {
    n.kind = Kind::string;
    n.text = j.template get<std::string>();
  } else if (j.is_array()) {
    n.kind = Kind::array;
    for (const auto& item : j) n.items.push_back(from_dom(item));
  } else if (j.is_object()) {
    n.kind = Kind::object;
    for (auto it = j.begin(); it != j.end(); ++it) n.members.emplace_back(it.key(), from_dom(it.value()));
  }
  return n;
}

}  // namespace codec_detail

// Reads a value (a record, or any supported type such as a vector of records) from JSON text.
template <typename T>
[[nodiscard]] std::expected<T, RecordError> decode_json(std::string_view text) {
  auto tree = parse_json_tree(text);
  if (!tree) return std::unexpected(RecordError{std::move(tree.error())});
  T out{};
  std::string err;
  if (!codec_detail::decode(*tree, out, err)) return std::unexpected(RecordError{std::move(err)});
  return out;
}

// Reads a value from a tree of parse_json_tree (a caller that must wipe the tree afterwards, or
// that parses with its own nesting limit).
template <typename T>
[[nodiscard]] std::expected<T, RecordError> decode_json_tree(const JsonNode& tree) {
  T out{};
  std::string err;
  if (!codec_detail::decode(tree, out, err)) return std::unexpected(RecordError{std::move(err)});
  return out;
}

// Reads a value from an already parsed document (a command's arguments, say). Prefer the text form
// where there is one: a parsed document has already folded duplicate keys.
template <typename T, typename Json>
requires requires(const Json& j) { j.is_discarded(); }
[[nodiscard]] std::expected<T, RecordError> decode_json_value(const Json& value) {
  T out{};
  std::string err;
  if (!codec_detail::decode(codec_detail::from_dom(value), out, err))
    return std::unexpected(RecordError{std::move(err)});
  return out;
}

// The index of R's field declared under `key`; the field count when there is none.
template <Record R>
constexpr std::size_t field_index(std::string_view key) {
  constexpr auto& keys = codec_detail::RecordKeys<R, KeyCase::as_declared>::value;
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (keys[i] == key) return i;
  return keys.size();
}

// R's fields in their order without field Skip: the field list of a view that hands out all of a
// record but one field (a type derived from R), so the view never repeats the record's list.
template <Record R, std::size_t Skip>
constexpr auto fields_without() {
  constexpr auto& all = RecordForm<R>::fields;
  constexpr std::size_t count = std::tuple_size_v<std::remove_cvref_t<decltype(all)>>;
  static_assert(Skip < count, "the record has no such field");
  return []<std::size_t... Before, std::size_t... After>(std::index_sequence<Before...>,
                                                         std::index_sequence<After...>) {
    return std::tuple{std::get<Before>(all)..., std::get<Skip + 1 + After>(all)...};
  }
  (std::make_index_sequence<Skip>{}, std::make_index_sequence<count - Skip - 1>{});
}

// True when no field of the record holds a value: every one is an absent std::optional (a details
// record that says nothing).
template <Record T>
bool all_fields_absent(const T& value) {
  return std::apply(
      [&](const auto&... f) {
        return ([&] {
          const auto& m = value.*(f.member);
          if constexpr (codec_detail::is_optional<std::remove_cvref_t<decltype(m)>>::value)
            return !m;
          else
            return false;
        }() && ...);
      },
      RecordForm<T>::fields);
}

// The value as a JSON document in declared key order (for command answers and events).
template <typename T>
[[nodiscard]] std::expected<nlohmann::ordered_json, RecordError> to_json_value(const T& value) {
  std::string err;
  auto j = codec_detail::encode(value, err);
  if (!err.empty()) return std::unexpected(RecordError{std::move(err)});
  return j;
}

// The value as JSON text, compact unless asked otherwise.
template <typename T>
[[nodiscard]] std::expected<std::string, RecordError> encode_json(const T& value,
                                                                  Layout layout = Layout::compact) {
  auto j = to_json_value(value);
  if (!j) return std::unexpected(std::move(j.error()));
  return codec_detail::dump(*j, layout);
}

}  // namespace qlm::app
