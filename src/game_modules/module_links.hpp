#pragma once
// Links of module content open only when this game's content served them, they pass the module
// address rule and the player confirms a prompt that names the site.
#include <optional>
#include <string>
#include <string_view>

#include "game_modules/content_cache.hpp"

namespace qlm::game_modules {

struct ModuleLinkTarget {
  std::string url;   // normalised: what is compared, shown and opened
  std::string site;  // host, with ":port" when not the default
};

// None (refused) when the address fails the rule or no cached entry of the game served it.
std::optional<ModuleLinkTarget> check_module_link(const ModuleContentCache& cache, std::string_view game,
                                                  std::string_view url);

}  // namespace qlm::game_modules
