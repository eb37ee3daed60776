#pragma once
// The process-wide interface locale: the language of the core's own texts and of the
// Accept-Language header. One of nine tags; "en" until the stored choice or the system says otherwise.
#include <array>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/coded_error.hpp"

namespace qlm::app {

inline constexpr std::array<std::string_view, 9> kLocaleTags{"de", "en", "es", "fr",   "it",
                                                             "ja", "pl", "ru", "pt-BR"};
inline constexpr std::string_view kLocaleFile = "ui-locale.txt";

// Trimmed, matched ignoring ASCII case; the canonical spelling, or none.
std::optional<std::string_view> normalize_locale_tag(std::string_view text);

// Cleans raw system names (suffixes cut, "_" to "-", shape checked, duplicates dropped), at most eight.
std::vector<std::string> normalize_system_language_tags(const std::vector<std::string>& names);

// At start: the stored choice in the folder, else the first system language that maps to a tag.
void load_ui_locale(const std::filesystem::path& app_data_folder);

// The body of the set_ui_locale command: an unknown tag changes nothing; a known one becomes
// current and is written to ui-locale.txt. Always succeeds.
[[nodiscard]] std::expected<void, CodedError> set_ui_locale(std::string_view locale);

// The system's preferred languages, cleaned (not limited to the nine tags).
std::vector<std::string> system_languages();
// The body of the native_system_languages command (answered as a JSON array of strings).
std::vector<std::string> native_system_languages();

std::string current_ui_locale();

// "en", or "<tag>, en;q=0.5".
std::string accept_language();

}  // namespace qlm::app
