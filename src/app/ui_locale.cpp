#include "app/ui_locale.hpp"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <shared_mutex>

#include "app/app_data_dir.hpp"
#include "text/utf8.hpp"
#include "platform/plain_file.hpp"
#include "platform/system_languages.hpp"
#include "text/unicode_space.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::app {
namespace {

constexpr std::size_t kMaxStoredBytes = 32;  // a file of 33 bytes or more is ignored
constexpr std::size_t kMaxSystemNames = 8;

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// The current tag. Readers copy it out under the shared side; setters are serialised by
// store_order so the stored choice ends up as the last tag set in memory.
struct LocaleSlot {
  std::shared_mutex mu;
  std::string tag = "en";
  std::mutex store_order;
};

LocaleSlot& slot() {
  static LocaleSlot s;
  return s;
}

void set_current(std::string_view tag) {
  std::unique_lock lock(slot().mu);
  slot().tag = tag;
}

std::string cut_suffix_and_dash(std::string_view name) {
  const auto cut = name.find_first_of("@.");
  std::string out(name.substr(0, cut));
  std::replace(out.begin(), out.end(), '_', '-');
  return out;
}

std::optional<std::string_view> tag_from_system_entry(std::string_view entry) {
  const std::string cleaned = cut_suffix_and_dash(entry);
  if (auto tag = normalize_locale_tag(cleaned)) return tag;
  const std::string_view primary = std::string_view(cleaned).substr(0, cleaned.find('-'));
  if (primary.size() == 2 && iequals(primary, "pt")) return std::string_view("pt-BR");
  return normalize_locale_tag(primary);
}

std::optional<std::string> read_stored_choice(const std::filesystem::path& folder) {
  auto data = platform::read_plain_file(folder / platform::utf8_path(kLocaleFile), kMaxStoredBytes,
                                        platform::LastLink::follow);
  if (!data || text::utf8::count(*data) == static_cast<std::size_t>(-1)) return std::nullopt;
  return std::move(*data);
}

}  // namespace

std::optional<std::string_view> normalize_locale_tag(std::string_view text) {
  const std::string_view t = text::trim_unicode_space(text);
  for (std::string_view tag : kLocaleTags)
    if (iequals(t, tag)) return tag;
  return std::nullopt;
}

std::vector<std::string> normalize_system_language_tags(const std::vector<std::string>& names) {
  std::vector<std::string> kept;
  for (const auto& raw : names) {
    if (kept.size() >= kMaxSystemNames) break;
    std::string_view name = raw;
    name = name.substr(0, name.find_first_of("@."));
    name = text::trim_unicode_space(name);
    if (name.empty()) continue;
    std::string n(name);
    std::replace(n.begin(), n.end(), '_', '-');
    const bool shaped =
        n.size() >= 2 && n.size() <= 35 && is_letter(n[0]) &&
        std::all_of(n.begin(), n.end(), [](char c) { return is_letter(c) || is_digit(c) || c == '-'; });
    if (!shaped || iequals(n, "posix")) continue;
    if (std::any_of(kept.begin(), kept.end(), [&](const std::string& k) { return iequals(k, n); })) continue;
    kept.push_back(std::move(n));
  }
  return kept;
}

void load_ui_locale(const std::filesystem::path& app_data_folder) {
  if (auto stored = read_stored_choice(app_data_folder)) {
    if (auto tag = normalize_locale_tag(*stored)) {
      set_current(*tag);
      return;
    }
  }
  for (const auto& entry : normalize_system_language_tags(platform::system_ui_locale())) {
    if (auto tag = tag_from_system_entry(entry)) {
      set_current(*tag);
      return;
    }
  }
}

[[nodiscard]] std::expected<void, CodedError> set_ui_locale(std::string_view locale) {
  const auto tag = normalize_locale_tag(locale);
  if (!tag) return {};
  std::lock_guard order(slot().store_order);
  set_current(*tag);
  auto folder = app_data_dir();
  if (!folder) return {};  // the change stays in memory for this run
  std::ofstream out(*folder / platform::utf8_path(kLocaleFile), std::ios::binary | std::ios::trunc);
  out << *tag;  // a failed write is ignored
  return {};
}

std::vector<std::string> system_languages() {
  return normalize_system_language_tags(platform::system_ui_locale());
}

std::vector<std::string> native_system_languages() { return system_languages(); }

std::string current_ui_locale() {
  std::shared_lock lock(slot().mu);
  return slot().tag;
}

std::string accept_language() {
  const std::string tag = current_ui_locale();
  if (tag == "en") return tag;
  return tag + ", en;q=0.5";
}

}  // namespace qlm::app
