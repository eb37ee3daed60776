#pragma once
// A service's failure, both ways: the record the launcher keeps of it (the code and the status
// that decided it, each service adding only what is its own) and the body a service sends with a
// failed answer (its code and the members beside it that are the service's own), read by the
// record codec through one reader.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "app/json_tree.hpp"
#include "app/record_codec.hpp"

namespace qlm::app {

// The start of every service's failure record: an upper-snake-case code (the service's, or one the
// launcher made) and the HTTP status that decided it, 0 when none did.
struct ServiceFailure {
  std::string code;
  std::uint16_t status = 0;
  friend bool operator==(const ServiceFailure&, const ServiceFailure&) = default;
};

// The first fields of a failure record's form: "code", then "status", always written.
constexpr auto service_failure_fields() {
  return std::tuple{field("code", &ServiceFailure::code), field("status", &ServiceFailure::status)};
}

// A failure body: "code" first, then the service's own members (`Own`, a record of its own form).
// `Own` also says how its body reads: `Own::code_reads` (`Presence::or_null`: a code of the wrong
// type makes the body unreadable; `Presence::lenient`: it is dropped alone) and, in its form,
// `arrays` (whether the body may come as the array of its values).
template <class Own>
struct FailureBody : Own {
  std::optional<std::string> code;
};

template <Record Own>
struct RecordForm<FailureBody<Own>> {
  using B = FailureBody<Own>;
  static constexpr std::string_view name = RecordForm<Own>::name;
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = RecordForm<Own>::arrays;
  static constexpr auto fields =
      std::tuple_cat(std::tuple{Field<B, std::optional<std::string>>{"code", &B::code, Own::code_reads}},
                     RecordForm<Own>::fields);
};

// A failure body of services whose answers carry no secrets: the body when it is one JSON value
// of that shape within the service's bounds, else none (the caller then answers by the status).
// The account service's replies are read through its own wiping reader instead.
template <Record Own>
[[nodiscard]] std::optional<FailureBody<Own>> read_failure_body(std::string_view body,
                                                                const JsonTreeLimits& limits) {
  auto tree = parse_json_tree(body, limits);
  if (!tree) return std::nullopt;
  auto value = decode_json_tree<FailureBody<Own>>(*tree);
  if (!value) return std::nullopt;
  return std::move(*value);
}

}  // namespace qlm::app
