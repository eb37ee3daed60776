#pragma once
// Reading a whole reply body into one wire record with the program's record codec: one JSON
// value, only white space after it, record keys given twice refused, integers plain literals
// within their width. Values nested deep under keys that are no record key are checked for
// well-formedness and dropped without building them.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/json_tree.hpp"
#include "app/record_codec.hpp"
#include "app/service_failure.hpp"
#include "pay/wire_records.hpp"

namespace qlm::pay {

// Every payment record nests far less deep than this; what lies deeper is never a record value.
inline constexpr std::size_t wire_kept_depth = 32;

template <class T>
[[nodiscard]] std::expected<T, app::RecordError> read_wire(std::string_view body) {
  app::JsonTreeLimits limits;
  limits.max_depth = static_cast<std::size_t>(-1);
  limits.kept_depth = wire_kept_depth;
  auto tree = app::parse_json_tree(body, limits);
  if (!tree) return std::unexpected(app::RecordError{std::move(tree.error())});
  T out{};
  std::string err;
  if (!app::codec_detail::decode(*tree, out, err)) return std::unexpected(app::RecordError{std::move(err)});
  return out;
}

// The error body: nested at most 127 levels deep in all; `details` an object or null. None when
// it is not one.
[[nodiscard]] std::optional<app::FailureBody<PayFailureMembers>> read_pay_error_body(std::string_view body);

}  // namespace qlm::pay
