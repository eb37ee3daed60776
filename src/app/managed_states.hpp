#pragma once
// The one ordered list of the twelve managed states. Each subsystem fills its own entry with the
// step that builds and registers its state; setup runs the filled entries in this fixed order.
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app.hpp"

namespace qlm::app {

inline constexpr std::array<std::string_view, 12> kManagedStateOrder{
    "SocialState", "GameNameState", "ModuleSession", "PayState",        "SpendConfirmBroker", "CardSessions",
    "QlmId",       "FirstRunState", "LibraryState",  "DownloadManager", "UpdateState",        "ModulesState"};

class ManagedStatePlan {
 public:
  using Step = std::function<void(fw::App&)>;

  // Work that runs before the first registration (the account state is built first although it
  // is registered seventh: the module session and the payment state are built from it).
  void before(Step step) { before_.push_back(std::move(step)); }
  // The step that registers the named state. False for a name outside the list or one already filled.
  bool fill(std::string_view name, Step step);
  // The before-steps, then every filled entry in the fixed order.
  void run(fw::App& app) const;
  // The filled names, in registration order.
  std::vector<std::string> filled() const;

 private:
  std::vector<Step> before_;
  std::array<Step, kManagedStateOrder.size()> steps_{};
};

}  // namespace qlm::app
