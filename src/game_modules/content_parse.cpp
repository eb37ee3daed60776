/*
 * Turns the body of a news.v1 answer into checked records, and those records into the interface's
 * JSON. parse_module_operation refuses an oversized body or one that is not a JSON object, then
 * hands the root to the parser of the asked operation. The list parsers go through walk, which
 * bounds how much of an array is looked at. A fault in the frame of an answer refuses the whole
 * answer with nullopt, while a fault inside a list element drops that element or just its optional
 * field. served_links and module_content_json later pick their output by the variant's
 * alternative.
 */
#include "game_modules/content_records.hpp"

#include <set>

#include "game_modules/text_rules.hpp"
#include "platform/json_read.hpp"

namespace qlm::game_modules {
namespace {

using platform::json_member;

using nlohmann::json;

// Bounds the elements looked at, not the ones kept; parse_page also passes it as its keep limit.
constexpr std::size_t kExamined = 20;

bool one_of(const json& value, std::initializer_list<std::string_view> words) {
  // get_ref throws on a value of another type, so the string test has to come first.
  if (!value.is_string()) return false;
  const auto& text = value.get_ref<const std::string&>();
  for (const auto word : words)
    if (text == word) return true;
  return false;
}

// Walks the first 20 elements of an array, giving each object to `take`, which answers the
// element's id when it was kept (so later elements with that id are skipped).
template <class Take>
void walk(const json& list, std::size_t keep_at_most, std::size_t& kept, Take&& take) {
  // The callback fills this set, and does so after its last check. An element that was refused
  // therefore does not block a later, valid one with the same id.
  std::set<std::string> ids;
  std::size_t examined = 0;
  for (const auto& element : list) {
    // The examined count includes non-objects and refused elements. With 20 bad elements followed
    // by a good one, the 21st pass finds examined at 20 and stops, so the good one is not reached.
    if (examined++ == kExamined || kept == keep_at_most) break;
    if (!element.is_object()) continue;
    take(element, ids);
  }
}

std::optional<std::vector<MarkdownBlock>> body_blocks(const json& value, bool required) {
  // For an optional body null means no blocks, which differs from nullopt: nullopt makes the
  // caller drop the item.
  if (value.is_null() && !required) return std::vector<MarkdownBlock>{};
  auto text = clean_body_text(value, 10'000);
  if (!text) return std::nullopt;
  return parse_markdown_blocks(*text);
}

// Both arrays must be present, even if empty. Within them, a bad tone, id or text costs that one
// element, and a bad eventAt costs only the time.
std::optional<ModuleContent> parse_notices(const json& root, const std::optional<std::string>& requested) {
  const json& announcements = json_member(root, "announcements");
  const json& tags = json_member(root, "tags");
  if (!announcements.is_array() || !tags.is_array()) return std::nullopt;
  ModuleNotices out;
  std::size_t kept = 0;
  walk(announcements, 3, kept, [&](const json& e, std::set<std::string>& ids) {
    if (!one_of(json_member(e, "tone"), {"info", "warning", "critical"})) return;
    auto id = check_module_id(json_member(e, "id"));
    if (!id || ids.contains(*id)) return;
    auto text = clean_line_text(json_member(e, "text"), 280);
    if (!text) return;
    // The id is copied into the set before the push_back below moves it out; the other way round
    // the set would record a moved-from string.
    ids.insert(*id);
    ++kept;
    out.announcements.push_back({std::move(*id), std::move(*text), json_member(e, "tone").get<std::string>(),
                                 check_module_timestamp(json_member(e, "eventAt"))});
  });
  // The counter is shared by both walks. Without the reset, three kept announcements would leave
  // room for just one of the four tags.
  kept = 0;
  walk(tags, 4, kept, [&](const json& e, std::set<std::string>& ids) {
    if (!one_of(json_member(e, "tone"), {"info", "warning", "danger", "success"})) return;
    auto id = check_module_id(json_member(e, "id"));
    if (!id || ids.contains(*id)) return;
    auto text = clean_line_text(json_member(e, "text"), 24);
    if (!text) return;
    ids.insert(*id);
    ++kept;
    out.tags.push_back({std::move(*id), std::move(*text), json_member(e, "tone").get<std::string>()});
  });
  // An answer in another language still counts as a good answer, but with empty lists. The check
  // is skipped when no locale was requested.
  if (requested && !same_language(*requested, read_answer_locale(root))) {
    out.announcements.clear();
    out.tags.clear();
  }
  return out;
}

// A missing or refused address leaves the item without a link and does not drop it.
std::optional<std::string> optional_url(const json& value) {
  if (!value.is_string()) return std::nullopt;
  return module_url_text(value.get_ref<const std::string&>());
}

// Serves both page types: the flag `patch` must be true exactly when Page is PatchNotesPage, as
// the two calls below pass it. News may lack a body and has an optional summary, while patch notes
// need a version and a body. Unlike notices, a page without a readable locale is refused as a
// whole.
template <class Page>
std::optional<ModuleContent> parse_page(const json& root, const std::optional<std::string>& requested,
                                        bool patch) {
  auto locale = read_answer_locale(root);
  const json& items = json_member(root, "items");
  if (!locale || !items.is_array()) return std::nullopt;
  Page out;
  out.locale = *locale;
  std::size_t kept = 0;
  walk(items, kExamined, kept, [&](const json& e, std::set<std::string>& ids) {
    typename decltype(out.items)::value_type item;
    if (!patch) {
      auto body = body_blocks(json_member(e, "body"), false);
      if (!body) return;
      item.body = std::move(*body);
    }
    auto id = check_module_id(json_member(e, "id"));
    if (!id || ids.contains(*id)) return;
    item.id = std::move(*id);
    if constexpr (std::is_same_v<Page, PatchNotesPage>) {
      auto version = clean_line_text(json_member(e, "version"), 32);
      if (!version) return;
      item.version = std::move(*version);
    }
    auto title = clean_line_text(json_member(e, "title"), 120);
    if (!title) return;
    item.title = std::move(*title);
    if constexpr (std::is_same_v<Page, NewsPage>) {
      // A null summary is left out, but one that is present and fails cleaning drops the whole
      // item.
      if (const json& summary = json_member(e, "summary"); !summary.is_null()) {
        auto text = clean_line_text(summary, 280);
        if (!text) return;
        item.summary = std::move(*text);
      }
    } else {
      // Passing true sends a null body on to clean_body_text instead of reading it as an empty
      // body.
      auto body = body_blocks(json_member(e, "body"), true);
      if (!body) return;
      item.body = std::move(*body);
    }
    auto published = check_module_timestamp(json_member(e, "publishedAt"));
    if (!published) return;
    item.published_at = std::move(*published);
    item.url = optional_url(json_member(e, "url"));
    // Recorded once every required field has passed, and before the item is moved into the page.
    ids.insert(item.id);
    ++kept;
    out.items.push_back(std::move(item));
  });
  // The page keeps the locale it was answered in, so a mismatch gives an empty page and not a
  // refusal.
  if (requested && !same_language(*requested, out.locale)) out.items.clear();
  return out;
}

// Only the version is required. A release time or patch note id that fails its check is simply
// absent from the record.
std::optional<ModuleContent> parse_game_version(const json& root) {
  auto version = clean_line_text(json_member(root, "version"), 32);
  if (!version) return std::nullopt;
  return GameVersion{std::move(*version), check_module_timestamp(json_member(root, "releasedAt")),
                     check_module_id(json_member(root, "patchNoteId"))};
}

void add_item_links(const std::optional<std::string>& url, const std::vector<MarkdownBlock>& body,
                    std::vector<std::string>& out) {
  if (url) out.push_back(*url);
  for (auto& link : collect_markdown_links(body)) out.push_back(std::move(link));
}

fw::Json blocks(const std::vector<MarkdownBlock>& body) { return markdown_blocks_json(body); }

}  // namespace

std::optional<ModuleOperation> module_operation_named(std::string_view name) {
  if (name == "notices") return ModuleOperation::notices;
  if (name == "news") return ModuleOperation::news;
  if (name == "patchNotes") return ModuleOperation::patch_notes;
  if (name == "gameVersion") return ModuleOperation::game_version;
  return std::nullopt;
}

// These segments differ from the names module_operation_named accepts: "patchNotes" is asked for,
// "patch-notes" is the path.
std::string_view module_operation_path(ModuleOperation op) {
  switch (op) {
    case ModuleOperation::notices:
      return "notices";
    case ModuleOperation::news:
      return "news";
    case ModuleOperation::patch_notes:
      return "patch-notes";
    case ModuleOperation::game_version:
      break;
  }
  return "game-version";
}

// Notices get 64 KiB and the other operations 1 MiB. A body of exactly the cap is still read.
std::size_t module_operation_cap(ModuleOperation op) {
  return op == ModuleOperation::notices ? 65'536 : 1'048'576;
}

std::optional<ModuleContent> parse_module_operation(ModuleOperation op, std::string_view body,
                                                    const std::optional<std::string>& requested) {
  if (body.size() > module_operation_cap(op)) return std::nullopt;
  // Unreadable JSON becomes a null value here, so the object test below refuses it together with
  // arrays and scalars.
  const json root = platform::read_json(body).value_or(json());
  if (!root.is_object()) return std::nullopt;
  switch (op) {
    case ModuleOperation::notices:
      return parse_notices(root, requested);
    case ModuleOperation::news:
      return parse_page<NewsPage>(root, requested, false);
    case ModuleOperation::patch_notes:
      return parse_page<PatchNotesPage>(root, requested, true);
    case ModuleOperation::game_version:
      break;
  }
  return parse_game_version(root);
}

// Notices and the game version yield an empty list. Addresses are listed in item order, and one
// that occurs twice is listed twice.
std::vector<std::string> served_links(const ModuleContent& content) {
  std::vector<std::string> out;
  if (const auto* news = std::get_if<NewsPage>(&content)) {
    for (const auto& item : news->items) add_item_links(item.url, item.body, out);
  } else if (const auto* notes = std::get_if<PatchNotesPage>(&content)) {
    for (const auto& item : notes->items) add_item_links(item.url, item.body, out);
  }
  return out;
}

fw::Json module_content_json(const ModuleContent& content) {
  fw::Json out = fw::Json::object();
  if (const auto* notices = std::get_if<ModuleNotices>(&content)) {
    fw::Json announcements = fw::Json::array();
    for (const auto& a : notices->announcements) {
      fw::Json j = {{"id", a.id}, {"text", a.text}, {"tone", a.tone}};
      // Optional fields are left out of the JSON when absent, never written as null; the other
      // branches do the same.
      if (a.event_at) j["eventAt"] = *a.event_at;
      announcements.push_back(std::move(j));
    }
    fw::Json tags = fw::Json::array();
    for (const auto& t : notices->tags) tags.push_back({{"id", t.id}, {"text", t.text}, {"tone", t.tone}});
    out["announcements"] = std::move(announcements);
    out["tags"] = std::move(tags);
  } else if (const auto* news = std::get_if<NewsPage>(&content)) {
    out["locale"] = news->locale;
    fw::Json items = fw::Json::array();
    for (const auto& item : news->items) {
      fw::Json j = fw::Json::object();
      j["id"] = item.id;
      j["title"] = item.title;
      if (item.summary) j["summary"] = *item.summary;
      j["body"] = blocks(item.body);
      j["publishedAt"] = item.published_at;
      if (item.url) j["url"] = *item.url;
      items.push_back(std::move(j));
    }
    out["items"] = std::move(items);
  } else if (const auto* notes = std::get_if<PatchNotesPage>(&content)) {
    out["locale"] = notes->locale;
    fw::Json items = fw::Json::array();
    for (const auto& item : notes->items) {
      fw::Json j = fw::Json::object();
      j["id"] = item.id;
      j["version"] = item.version;
      j["title"] = item.title;
      j["body"] = blocks(item.body);
      j["publishedAt"] = item.published_at;
      if (item.url) j["url"] = *item.url;
      items.push_back(std::move(j));
    }
    out["items"] = std::move(items);
  } else {
    // This branch takes whatever the tests above did not match. std::get throws on any other
    // alternative, so a type added to ModuleContent needs its own branch before this one.
    const auto& version = std::get<GameVersion>(content);
    out["version"] = version.version;
    if (version.released_at) out["releasedAt"] = *version.released_at;
    if (version.patch_note_id) out["patchNoteId"] = *version.patch_note_id;
  }
  return out;
}

}  // namespace qlm::game_modules
