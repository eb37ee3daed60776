#pragma once
// The small localised page the browser tab shows once a loopback callback has been accepted.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace qlm::qlmid {

// en, pt-BR, es, fr, de, it, pl, ru: the index into a page text table.
enum class PageLanguage : std::size_t { En, PtBr, Es, Fr, De, It, Pl, Ru };
std::string_view page_language_tag(PageLanguage language) noexcept;

// One JSON object text per page language, in PageLanguage order.
using PageTextTable = std::array<std::string_view, 8>;
const PageTextTable& oauth_page_texts() noexcept;
const PageTextTable& captcha_page_texts() noexcept;

// Exact, case-sensitive match of the eight tags; anything else is English.
PageLanguage page_language(std::string_view locale) noexcept;
// The language's text for the key, else the English one, else empty.
std::string page_text(const PageTextTable& table, PageLanguage language, std::string_view key);
// The key's string value in one JSON object text; none when missing, not a string or unparsable.
std::optional<std::string> localized_text(std::string_view json_text, std::string_view key);

// & < > and the double quote; everything else passes.
std::string escape_html(std::string_view text);
// Title and body must already be escaped.
std::string render_callback_page(PageLanguage language, std::string_view title, std::string_view body);

}  // namespace qlm::qlmid
