#pragma once
// Managed states: one shared instance per type, registered during setup and handed to commands.
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace qlm::fw {

class StateRegistry {
 public:
  // Registers the state of type T. A second registration of the same type keeps the first and
  // returns false.
  template <class T>
  bool manage(std::shared_ptr<T> state, std::string name = typeid(T).name()) {
    return manage_erased(std::type_index(typeid(T)), std::move(state), std::move(name));
  }

  template <class T>
  std::shared_ptr<T> get() const {
    return std::static_pointer_cast<T>(get_erased(std::type_index(typeid(T))));
  }

  std::shared_ptr<void> get_erased(std::type_index type) const;
  // Names of the registered states, in registration order.
  std::vector<std::string> order() const;

 private:
  bool manage_erased(std::type_index type, std::shared_ptr<void> state, std::string name);
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
  std::vector<std::string> order_;
};

}  // namespace qlm::fw
