/*
 * Reads a failed answer's body, refusing one whose `details` are present but not an object.
 */
#include "pay/wire_reader.hpp"

namespace qlm::pay {

[[nodiscard]] std::optional<app::FailureBody<PayFailureMembers>> read_pay_error_body(std::string_view body) {
  auto read = app::read_failure_body<PayFailureMembers>(body, app::JsonTreeLimits{.max_depth = 127});
  if (read && read->details && !read->details->is_object()) return std::nullopt;
  return read;
}

}  // namespace qlm::pay
