#pragma once
// The texts of the core's native prompts: lookup with English fallback, single-pass
// placeholders, cleaners for names and paths from outside, and one builder per prompt.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qlm::app {

struct DialogTexts {
  std::string title, body, confirm, cancel;
  friend bool operator==(const DialogTexts&, const DialogTexts&) = default;
};

enum class FolderFixReason { writers, owner, link, unreadable, admin, refused, failed, elevated, in_use };

// The text of `key` in the locale's table, else in English, else empty. Parsed on each call.
std::string dialog_text(std::string_view locale, std::string_view key);

using Placeholders = std::vector<std::pair<std::string, std::string>>;
// Every known {name} replaced by its first value; unknown ones and unclosed braces stay; values
// are never scanned again. {name, plural, one {…} few {…} many {…} other {…}} takes the arm of
// the number the value shows (its group separators left out) by the locale's plural rule, else
// its "other" arm, with # as the value: the message form the interface's texts use.
std::string fill_dialog_placeholders(std::string_view text, const Placeholders& values,
                                     std::string_view locale);
// The same by the English rule.
std::string fill_dialog_placeholders(std::string_view text, const Placeholders& values);
// The plural category of a whole number in the locale: "one", "few" or "many" where the language
// has them, else "other" (the cardinal rules of the interface's eight languages; others count as
// English).
std::string_view plural_category(std::string_view locale, std::uint64_t n);

// Names a realm's host chooses: visible characters and whitespace only, whitespace runs as one
// space, no lone marks, at most three code points per grapheme cluster, at most `limit` characters.
std::string clean_display_text(std::string_view text, std::size_t limit);
// Letters, marks, numbers, punctuation, symbols and plain spaces, at most `limit` of them.
std::string keep_printable_chars(std::string_view text, std::size_t limit);
// The first five non-blank names joined with ", ", then ", …" when more remain.
std::string join_account_names(const std::vector<std::string>& names);
bool has_non_latin_letters(std::string_view text);

DialogTexts exit_confirm_dialog_text(std::string_view locale);
DialogTexts open_link_dialog_text(std::string_view locale, std::string_view host);
struct RealmKeyRecord {
  std::optional<std::string> host_name;
  std::string host_key;
};
DialogTexts realm_key_dialog_text(std::string_view locale, std::string_view realm_name,
                                  const RealmKeyRecord& realm, bool new_host);
// None when no table names the game: the question cannot be asked.
std::optional<DialogTexts> new_account_dialog_text(std::string_view locale, std::string_view game_id);
DialogTexts game_folder_dialog_text(std::string_view locale, std::string_view folder);
DialogTexts folder_fix_dialog_text(std::string_view locale, std::string_view folder,
                                   const std::vector<std::string>& writers, std::string_view owner,
                                   bool take_ownership);
DialogTexts folder_manual_dialog_text(std::string_view locale, std::string_view folder,
                                      FolderFixReason reason, const std::vector<std::string>& accounts);
DialogTexts folder_hint_dialog_text(std::string_view locale, std::string_view folder);

}  // namespace qlm::app
