#include "pay/wire_reader.hpp"

namespace qlm::pay {

[[nodiscard]] std::expected<PayErrorBody, app::RecordError> read_pay_error_body(std::string_view body) {
  app::JsonTreeLimits limits;
  limits.max_depth = 127;
  auto tree = app::parse_json_tree(body, limits);
  if (!tree) return std::unexpected(app::RecordError{std::move(tree.error())});
  PayErrorBody out{};
  std::string err;
  if (!app::codec_detail::decode(*tree, out, err)) return std::unexpected(app::RecordError{std::move(err)});
  if (out.details && !out.details->is_object())
    return std::unexpected(app::RecordError{"invalid type: expected a map for `details`"});
  return out;
}

}  // namespace qlm::pay
