#pragma once
// The managed state of the game modules: the pinned bases (fixed after construction, read
// without a lock) and the caches of the content reads and of the maintenance status.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/app.hpp"
#include "game_modules/content_cache.hpp"
#include "game_modules/maintenance.hpp"
#include "game_modules/pinned_bases.hpp"

namespace qlm::game_modules {

class ModulesState {
 public:
  explicit ModulesState(std::vector<PinnedBase> bases) : bases_(std::move(bases)) {}
  ModulesState(const ModulesState&) = delete;
  ModulesState& operator=(const ModulesState&) = delete;

  [[nodiscard]] const std::vector<PinnedBase>& bases() const noexcept { return bases_; }
  [[nodiscard]] ModuleContentCache& content() noexcept { return content_; }
  [[nodiscard]] const ModuleContentCache& content() const noexcept { return content_; }
  [[nodiscard]] MaintenanceCache& maintenance() noexcept { return maintenance_; }
  [[nodiscard]] const MaintenanceCache& maintenance() const noexcept { return maintenance_; }

 private:
  const std::vector<PinnedBase> bases_;
  ModuleContentCache content_;
  MaintenanceCache maintenance_;
};

// The state over the built-in bases; built once in setup and registered last.
std::shared_ptr<ModulesState> new_modules_state();

// The base of ("gravewind", "news.v1") of the managed state; none (logged) when there is none.
std::optional<std::string> pinned_news_base(fw::App& app);
// The base of ("gravewind", "social.v1"), only when it is the news base plus "/social"; none
// (logged) otherwise. The update controller reaches the module session through it.
std::optional<std::string> pinned_social_base(fw::App& app, std::string_view news_base);
std::optional<std::string> pinned_social_base(const ModulesState& modules, std::string_view news_base);

// The play gate over the managed state's maintenance records.
std::optional<std::string> check_maintenance_before_play(const ModulesState& modules, std::string_view game,
                                                         MonotonicTime now);

}  // namespace qlm::game_modules
