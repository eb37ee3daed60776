#include "updates/runtime_replies.hpp"

namespace qlm::updates {

RuntimeUpdateStatus own_files_status() { return RuntimeUpdateStatus{}; }

RuntimeVerifyResult runtime_not_verified(std::string reason, std::optional<std::string> version) {
  return RuntimeVerifyResult{false, std::move(reason), std::move(version)};
}

fw::Json runtime_update_status_json(const RuntimeUpdateStatus& status) {
  auto j = app::to_json_value(status);
  return j ? fw::Json(std::move(*j)) : fw::Json(nullptr);
}

fw::Json runtime_verify_json(const RuntimeVerifyResult& result) {
  auto j = app::to_json_value(result);
  return j ? fw::Json(std::move(*j)) : fw::Json(nullptr);
}

}  // namespace qlm::updates
