#pragma once
// What the news.v1 module serves without authentication: notices, news, patch notes and the
// game version, rebuilt from checked fields only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/json.hpp"
#include "game_modules/markdown.hpp"

namespace qlm::game_modules {

enum class ModuleOperation : std::uint8_t { notices = 0, news = 1, patch_notes = 2, game_version = 3 };

// "notices", "news", "patchNotes", "gameVersion" (the command's `module` argument).
std::optional<ModuleOperation> module_operation_named(std::string_view name);
// The path segment after the news base and "/".
std::string_view module_operation_path(ModuleOperation op);
// The largest body the operation reads.
std::size_t module_operation_cap(ModuleOperation op);

struct Announcement {
  std::string id;
  std::string text;
  std::string tone;  // "info", "warning", "critical"
  std::optional<std::string> event_at;
  friend bool operator==(const Announcement&, const Announcement&) = default;
};

struct NoticeTag {
  std::string id;
  std::string text;
  std::string tone;  // "info", "warning", "danger", "success"
  friend bool operator==(const NoticeTag&, const NoticeTag&) = default;
};

struct ModuleNotices {
  std::vector<Announcement> announcements;  // at most 3
  std::vector<NoticeTag> tags;              // at most 4
  friend bool operator==(const ModuleNotices&, const ModuleNotices&) = default;
};

struct NewsItem {
  std::string id;
  std::string title;
  std::optional<std::string> summary;
  std::vector<MarkdownBlock> body;
  std::string published_at;
  std::optional<std::string> url;
  friend bool operator==(const NewsItem&, const NewsItem&) = default;
};

struct NewsPage {
  std::string locale;
  std::vector<NewsItem> items;  // at most 20
  friend bool operator==(const NewsPage&, const NewsPage&) = default;
};

struct PatchNote {
  std::string id;
  std::string version;
  std::string title;
  std::vector<MarkdownBlock> body;
  std::string published_at;
  std::optional<std::string> url;
  friend bool operator==(const PatchNote&, const PatchNote&) = default;
};

struct PatchNotesPage {
  std::string locale;
  std::vector<PatchNote> items;  // at most 20
  friend bool operator==(const PatchNotesPage&, const PatchNotesPage&) = default;
};

struct GameVersion {
  std::string version;
  std::optional<std::string> released_at;
  std::optional<std::string> patch_note_id;
  friend bool operator==(const GameVersion&, const GameVersion&) = default;
};

using ModuleContent = std::variant<ModuleNotices, NewsPage, PatchNotesPage, GameVersion>;

// Checks and cleans one answer; `requested` is the interface locale the read was made for.
std::optional<ModuleContent> parse_module_operation(ModuleOperation op, std::string_view body,
                                                    const std::optional<std::string>& requested);
// The addresses a news or patch-notes answer serves: per item its url, then its body's links.
std::vector<std::string> served_links(const ModuleContent& content);

// The interface's JSON of the content (no tag: the asked operation tells which record it is).
fw::Json module_content_json(const ModuleContent& content);

}  // namespace qlm::game_modules
