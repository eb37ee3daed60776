#include "game_modules/module_links.hpp"

#include "game_modules/text_rules.hpp"

namespace qlm::game_modules {

std::optional<ModuleLinkTarget> check_module_link(const ModuleContentCache& cache, std::string_view game,
                                                  std::string_view url) {
  const auto parsed = check_module_url(url);
  if (!parsed) return std::nullopt;
  std::string normalised = parsed->href();
  if (!module_link_allowed(cache, game, normalised)) return std::nullopt;
  return ModuleLinkTarget{std::move(normalised), url_host_port(*parsed)};
}

}  // namespace qlm::game_modules
