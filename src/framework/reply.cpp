#include "framework/reply.hpp"

namespace qlm::fw {

Reply::~Reply() {
  // A call must never hang the page: one that nobody answered fails instead.
  answer(false, Json("command ended without an answer"));
}

bool Reply::answer(bool ok, Json value) {
  if (answered_.exchange(true)) return false;
  if (deliver_) deliver_(ok, std::move(value));
  deliver_ = nullptr;
  return true;
}

}  // namespace qlm::fw
