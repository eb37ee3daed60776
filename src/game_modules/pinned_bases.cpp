#include "game_modules/pinned_bases.hpp"

#include <set>
#include <utility>

#include "app/record_codec.hpp"
#include "platform/settings/service_settings.hpp"
#include "platform/url.hpp"

namespace qlm::game_modules {
namespace {

struct DocumentEntry {
  std::string game;
  std::string contract;
  std::optional<std::string> base;
  std::string auth;
};

struct Document {
  std::vector<DocumentEntry> bases;
};

}  // namespace
}  // namespace qlm::game_modules

template <>
struct qlm::app::RecordForm<qlm::game_modules::DocumentEntry> {
  using E = qlm::game_modules::DocumentEntry;
  static constexpr std::string_view name = "Entry";
  static constexpr bool strict = true;
  static constexpr ArrayForm arrays = ArrayForm::refused;
  static constexpr auto fields = std::tuple{field("game", &E::game), field("contract", &E::contract),
                                            field("base", &E::base), field("auth", &E::auth)};
};

template <>
struct qlm::app::RecordForm<qlm::game_modules::Document> {
  static constexpr std::string_view name = "File";
  static constexpr bool strict = true;
  static constexpr ArrayForm arrays = ArrayForm::refused;
  static constexpr auto fields = std::tuple{field("bases", &qlm::game_modules::Document::bases)};
};

namespace qlm::game_modules {
namespace {

// The authorisation kind each contract requires; none for an unknown contract.
std::optional<std::string_view> required_auth(std::string_view contract) {
  if (contract == kNewsContract) return "none";
  if (contract == kSocialContract || contract == kGameNameContract) return "module-session";
  return std::nullopt;
}

std::string without_trailing_slashes(std::string text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

// The JSON string of a text (quotes and escapes).
std::string json_string(std::string_view text) { return nlohmann::json(std::string(text)).dump(); }

}  // namespace

bool is_known_game_id(std::string_view game_id) noexcept { return game_id == kGravewind; }

std::string builtin_module_bases_document(std::string_view module_origin) {
  std::string origin(module_origin);
  while (!origin.empty() && origin.back() == '/') origin.pop_back();
  const std::string root = origin + "/launcher/v1";
  auto entry = [](std::string_view contract, const std::string& base, std::string_view auth) {
    return R"({"game":"gravewind","contract":)" + json_string(contract) + R"(,"base":)" + json_string(base) +
           R"(,"auth":)" + json_string(auth) + "}";
  };
  return R"({"bases":[)" + entry(kNewsContract, root, "none") + "," +
         entry(kSocialContract, root + "/social", "module-session") + "," +
         entry(kGameNameContract, root, "module-session") + "]}";
}

std::vector<PinnedBase> load_pinned_module_bases(std::string_view document) {
  auto file = app::decode_json<Document>(document);
  if (!file) return {};
  std::vector<PinnedBase> kept;
  std::set<std::pair<std::string, std::string>> seen;
  for (auto& entry : file->bases) {
    if (!is_known_game_id(entry.game)) return {};
    const auto auth = required_auth(entry.contract);
    if (!auth || entry.auth != *auth) return {};
    if (!seen.emplace(entry.game, entry.contract).second) return {};
    if (!entry.base) continue;  // the pair stays seen
    const auto url = platform::parse_url(*entry.base);
    if (!url || url->scheme != "https" || url->host.empty() || !url->username.empty() ||
        !url->password.empty() || url->query || url->fragment) {
      return {};
    }
    kept.push_back({std::move(entry.game), std::move(entry.contract), without_trailing_slashes(url->href())});
  }
  return kept;
}

std::vector<PinnedBase> load_pinned_module_bases() {
  return load_pinned_module_bases(builtin_module_bases_document(platform::service_settings().module_url));
}

const PinnedBase* find_pinned_base(std::span<const PinnedBase> bases, std::string_view game,
                                   std::string_view contract) noexcept {
  for (const auto& base : bases)
    if (base.game == game && base.contract == contract) return &base;
  return nullptr;
}

bool is_social_base_of(std::string_view social_base, std::string_view base) noexcept {
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  constexpr std::string_view suffix = "/social";
  return social_base.size() > suffix.size() && social_base.ends_with(suffix) &&
         social_base.substr(0, social_base.size() - suffix.size()) == base;
}

}  // namespace qlm::game_modules
