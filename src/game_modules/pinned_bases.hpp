#pragma once
// The module bases the program carries: for each game and contract the base URL of the game's
// module service. Read and checked once at start-up; no setting, file or server overrides them.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qlm::game_modules {

inline constexpr std::string_view kGravewind = "gravewind";
inline constexpr std::string_view kNewsContract = "news.v1";
inline constexpr std::string_view kSocialContract = "social.v1";
inline constexpr std::string_view kGameNameContract = "gamename.v1";

struct PinnedBase {
  std::string game;
  std::string contract;
  std::string base;  // normalised https URL, never ending in "/"
  friend bool operator==(const PinnedBase&, const PinnedBase&) = default;
};

// The game ids of the network's catalog.
bool is_known_game_id(std::string_view game_id) noexcept;

// The built-in document for a module origin ("https://" + host, maybe with a port): the news,
// social and gamename bases of "gravewind" under "/launcher/v1".
std::string builtin_module_bases_document(std::string_view module_origin);

// The kept entries of a document in document order; the empty list when the document or any
// entry fails a check (there is no partial list).
std::vector<PinnedBase> load_pinned_module_bases(std::string_view document);
// The built-in document over the module origin setting.
std::vector<PinnedBase> load_pinned_module_bases();

// The first entry of that game and contract (byte-exact), if any.
const PinnedBase* find_pinned_base(std::span<const PinnedBase> bases, std::string_view game,
                                   std::string_view contract) noexcept;

// Whether a social base is the given base (trailing "/" removed) followed by "/social".
bool is_social_base_of(std::string_view social_base, std::string_view base) noexcept;

}  // namespace qlm::game_modules
