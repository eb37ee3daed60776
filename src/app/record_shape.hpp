#pragma once
// A value's reply shape (framework/reply_shape.hpp) from the record codec's own declarations: a
// record's fields in their written case and order, optionals by their presence, vectors, enums as
// their spellings. A command whose reply is a record declares `shape_of<T>()`, so the interface's
// type of that reply is the record's one field list.
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "app/record_codec.hpp"
#include "framework/reply_shape.hpp"

namespace qlm::app {

template <typename V, KeyCase Case = KeyCase::as_declared>
fw::Json shape_of();

namespace codec_detail {

template <typename V>
struct optional_inner {
  using type = V;
};
template <typename V>
struct optional_inner<std::optional<V>> {
  using type = V;
};

template <typename R, KeyCase Outer>
fw::Json record_shape() {
  constexpr KeyCase Case = record_case<R, Outer>();
  constexpr auto& keys = RecordKeys<R, Case>::value;
  std::vector<fw::reply::Member> members;
  std::size_t index = 0;
  std::apply(
      [&](const auto&... f) {
        (([&] {
           const std::size_t i = index++;
           using M = std::remove_cvref_t<decltype(std::declval<R>().*(f.member))>;
           // Left out when absent: the key is optional and, when there, holds a value.
           const bool left_out = f.presence == Presence::omitted || f.presence == Presence::lenient ||
                                 f.presence == Presence::omitted_when_default;
           if (left_out && is_optional<M>::value)
             members.push_back({keys[i], shape_of<typename optional_inner<M>::type, Case>(), true});
           else
             members.push_back({keys[i], shape_of<M, Case>(), left_out});
         }()),
         ...);
      },
      RecordForm<R>::fields);
  return fw::reply::record(std::move(members), RecordForm<R>::name);
}

}  // namespace codec_detail

template <typename V, KeyCase Case>
fw::Json shape_of() {
  using namespace codec_detail;
  if constexpr (is_optional<V>::value) {
    return fw::reply::nullable(shape_of<typename V::value_type, Case>());
  } else if constexpr (std::is_same_v<V, bool>) {
    return fw::reply::boolean();
  } else if constexpr (std::is_integral_v<V> || std::is_floating_point_v<V>) {
    return fw::reply::number();
  } else if constexpr (std::is_same_v<V, std::string>) {
    return fw::reply::text();
  } else if constexpr (is_vector<V>::value) {
    return fw::reply::list(shape_of<typename V::value_type, Case>());
  } else if constexpr (CodedEnum<V>) {
    constexpr auto& names = EnumForm<V>::spellings;
    return fw::reply::texts(std::vector<std::string_view>(names.begin(), names.end()));
  } else if constexpr (FormedValue<V>) {
    if constexpr (requires { typename ValueForm<V>::written_as; })
      return shape_of<typename ValueForm<V>::written_as, Case>();
    else
      return fw::reply::unknown();  // a value of its own form that says nothing of its shape
  } else if constexpr (std::is_same_v<V, nlohmann::ordered_json>) {
    return fw::reply::unknown();  // passed through unread
  } else {
    static_assert(Record<V>, "declare a RecordForm (or EnumForm) for this type");
    return record_shape<V, Case>();
  }
}

}  // namespace qlm::app
