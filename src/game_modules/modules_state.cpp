#include "game_modules/modules_state.hpp"

#include "app/log_writer.hpp"

namespace qlm::game_modules {

std::shared_ptr<ModulesState> new_modules_state() {
  return std::make_shared<ModulesState>(load_pinned_module_bases());
}

std::optional<std::string> pinned_news_base(fw::App& app) {
  const auto modules = app.states().get<ModulesState>();
  if (!modules) {
    app::launcher_log("base: the modules state is not managed");
    return std::nullopt;
  }
  const auto* base = find_pinned_base(modules->bases(), kGravewind, kNewsContract);
  if (!base) {
    app::launcher_log("base: no pinned gravewind news.v1 base");
    return std::nullopt;
  }
  return base->base;
}

std::optional<std::string> pinned_social_base(const ModulesState& modules, std::string_view news_base) {
  const auto* base = find_pinned_base(modules.bases(), kGravewind, kSocialContract);
  if (!base) {
    app::launcher_log("session base: no pinned gravewind social.v1 base; the module session is unavailable");
    return std::nullopt;
  }
  if (base->base.size() > 7 && is_social_base_of(base->base, news_base)) return base->base;
  app::launcher_log("session base: not at the news base origin; the module session is unavailable");
  return std::nullopt;
}

std::optional<std::string> pinned_social_base(fw::App& app, std::string_view news_base) {
  const auto modules = app.states().get<ModulesState>();
  if (!modules) {
    app::launcher_log("session base: the modules state is not managed");
    return std::nullopt;
  }
  return pinned_social_base(*modules, news_base);
}

std::optional<std::string> check_maintenance_before_play(const ModulesState& modules, std::string_view game,
                                                         MonotonicTime now) {
  return check_maintenance_before_play(modules.bases(), modules.maintenance(), game, now);
}

}  // namespace qlm::game_modules
