#pragma once
// The response channel of one command call: answered exactly once, with a value or an error value.
#include <atomic>
#include <functional>
#include <memory>

#include "framework/json.hpp"

namespace qlm::fw {

class Reply {
 public:
  // `deliver(ok, value)` runs once, on the thread that answers.
  using Deliver = std::function<void(bool ok, Json value)>;
  explicit Reply(Deliver deliver) : deliver_(std::move(deliver)) {}
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  ~Reply();

  // Each returns false when the call was already answered (the value is dropped).
  bool resolve(Json value) { return answer(true, std::move(value)); }
  bool reject(Json value) { return answer(false, std::move(value)); }
  bool answered() const { return answered_.load(); }

 private:
  bool answer(bool ok, Json value);
  Deliver deliver_;
  std::atomic<bool> answered_{false};
};

using ReplyPtr = std::shared_ptr<Reply>;

}  // namespace qlm::fw
