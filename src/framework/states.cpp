#include "framework/states.hpp"

namespace qlm::fw {

bool StateRegistry::manage_erased(std::type_index type, std::shared_ptr<void> state, std::string name) {
  std::lock_guard lock(mutex_);
  if (!states_.emplace(type, std::move(state)).second) return false;
  order_.push_back(std::move(name));
  return true;
}

std::shared_ptr<void> StateRegistry::get_erased(std::type_index type) const {
  std::lock_guard lock(mutex_);
  auto it = states_.find(type);
  return it == states_.end() ? nullptr : it->second;
}

std::vector<std::string> StateRegistry::order() const {
  std::lock_guard lock(mutex_);
  return order_;
}

}  // namespace qlm::fw
