/*
 * Files each step under its name's index in the fixed list, so the order of the fill calls does
 * not affect the order of the run.
 */
#include "app/managed_states.hpp"

#include <algorithm>

namespace qlm::app {

// "PayState" lands in slot 3. An empty step is refused too, and a refused call leaves the plan
// unchanged.
bool ManagedStatePlan::fill(std::string_view name, Step step) {
  const auto it = std::find(kManagedStateOrder.begin(), kManagedStateOrder.end(), name);
  if (it == kManagedStateOrder.end() || !step) return false;
  auto& slot = steps_[static_cast<std::size_t>(it - kManagedStateOrder.begin())];
  if (slot) return false;
  slot = std::move(step);
  return true;
}

void ManagedStatePlan::run(fw::App& app) const {
  for (const auto& step : before_) step(app);
  for (const auto& step : steps_)
    if (step) step(app);
}

std::vector<std::string> ManagedStatePlan::filled() const {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < steps_.size(); ++i)
    if (steps_[i]) names.emplace_back(kManagedStateOrder[i]);
  return names;
}

}  // namespace qlm::app
