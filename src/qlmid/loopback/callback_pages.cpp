/*
 * Turns a browser locale into one self-contained HTML page in one of eight languages. The locale
 * becomes a PageLanguage, which indexes a table of JSON texts; page_text picks the wording,
 * escape_html prepares it for markup and render_callback_page sets it between fixed pieces.
 * Callers must keep that order, because rendering inserts its arguments as they stand. The tables
 * are constants, so the functions share no changing state.
 */
#include "qlmid/loopback/callback_pages.hpp"

#include <nlohmann/json.hpp>

namespace qlm::qlmid {
namespace {

// Position carries the meaning: page_language casts the index of a match to PageLanguage, and
// page_language_tag goes back the same way. A further language needs the same position here, in
// the enum and in both text tables.
constexpr std::array<std::string_view, 8> language_tags = {"en", "pt-BR", "es", "fr", "de", "it", "pl", "ru"};

// Each entry carries the same four keys. JSON rules hold inside the raw strings: a double quote
// within a text needs a backslash, or the whole entry stops parsing and page_text falls back to
// English for it.
constexpr PageTextTable oauth_texts = {
    R"({"oauth.page.loopback.done.title":"You're signed in","oauth.page.loopback.done.body":"You can close this tab and go back to the QUILLMOR launcher.","oauth.page.loopback.failed.title":"Sign-in not completed","oauth.page.loopback.failed.body":"You can close this tab. The QUILLMOR launcher shows what happened."})",
    R"({"oauth.page.loopback.done.title":"Você entrou","oauth.page.loopback.done.body":"Você pode fechar esta aba e voltar ao launcher QUILLMOR.","oauth.page.loopback.failed.title":"Entrada não concluída","oauth.page.loopback.failed.body":"Você pode fechar esta aba. O launcher QUILLMOR mostra o que aconteceu."})",
    R"({"oauth.page.loopback.done.title":"Has iniciado sesión","oauth.page.loopback.done.body":"Puedes cerrar esta pestaña y volver al launcher de QUILLMOR.","oauth.page.loopback.failed.title":"Inicio de sesión no completado","oauth.page.loopback.failed.body":"Puedes cerrar esta pestaña. El launcher de QUILLMOR muestra lo que ocurrió."})",
    R"({"oauth.page.loopback.done.title":"Vous êtes connecté","oauth.page.loopback.done.body":"Vous pouvez fermer cet onglet et revenir au launcher QUILLMOR.","oauth.page.loopback.failed.title":"Connexion non terminée","oauth.page.loopback.failed.body":"Vous pouvez fermer cet onglet. Le launcher QUILLMOR indique ce qui s'est passé."})",
    R"({"oauth.page.loopback.done.title":"Du bist angemeldet","oauth.page.loopback.done.body":"Du kannst diesen Tab schließen und zum QUILLMOR-Launcher zurückkehren.","oauth.page.loopback.failed.title":"Anmeldung nicht abgeschlossen","oauth.page.loopback.failed.body":"Du kannst diesen Tab schließen. Der QUILLMOR-Launcher zeigt, was passiert ist."})",
    R"({"oauth.page.loopback.done.title":"Accesso effettuato","oauth.page.loopback.done.body":"Puoi chiudere questa scheda e tornare al launcher QUILLMOR.","oauth.page.loopback.failed.title":"Accesso non completato","oauth.page.loopback.failed.body":"Puoi chiudere questa scheda. Il launcher QUILLMOR mostra cosa è successo."})",
    R"({"oauth.page.loopback.done.title":"Zalogowano","oauth.page.loopback.done.body":"Możesz zamknąć tę kartę i wrócić do launchera QUILLMOR.","oauth.page.loopback.failed.title":"Logowanie nie zostało ukończone","oauth.page.loopback.failed.body":"Możesz zamknąć tę kartę. Launcher QUILLMOR pokaże, co się stało."})",
    R"({"oauth.page.loopback.done.title":"Вы вошли","oauth.page.loopback.done.body":"Можно закрыть эту вкладку и вернуться в лаунчер QUILLMOR.","oauth.page.loopback.failed.title":"Вход не завершён","oauth.page.loopback.failed.body":"Можно закрыть эту вкладку. Лаунчер QUILLMOR покажет, что произошло."})",
};

// These entries have no "failed" pair, so page_text returns an empty string for such a key,
// whatever the language.
constexpr PageTextTable captcha_texts = {
    R"({"captcha.page.loopback.done.title":"Check complete","captcha.page.loopback.done.body":"You can close this tab and go back to the QUILLMOR launcher."})",
    R"({"captcha.page.loopback.done.title":"Verificação concluída","captcha.page.loopback.done.body":"Você pode fechar esta aba e voltar ao launcher QUILLMOR."})",
    R"({"captcha.page.loopback.done.title":"Verificación completada","captcha.page.loopback.done.body":"Puedes cerrar esta pestaña y volver al launcher de QUILLMOR."})",
    R"({"captcha.page.loopback.done.title":"Vérification terminée","captcha.page.loopback.done.body":"Vous pouvez fermer cet onglet et revenir au launcher QUILLMOR."})",
    R"({"captcha.page.loopback.done.title":"Prüfung abgeschlossen","captcha.page.loopback.done.body":"Du kannst diesen Tab schließen und zum QUILLMOR-Launcher zurückkehren."})",
    R"({"captcha.page.loopback.done.title":"Verifica completata","captcha.page.loopback.done.body":"Puoi chiudere questa scheda e tornare al launcher QUILLMOR."})",
    R"({"captcha.page.loopback.done.title":"Weryfikacja zakończona","captcha.page.loopback.done.body":"Możesz zamknąć tę kartę i wrócić do launchera QUILLMOR."})",
    R"({"captcha.page.loopback.done.title":"Проверка пройдена","captcha.page.loopback.done.body":"Можно закрыть эту вкладку и вернуться в лаунчер QUILLMOR."})",
};

// Resumes the search behind the inserted text, because `to` may contain `from`. In "a&b" the match
// at 1 becomes "a&amp;b" and the search goes on at 1 + 5 = 6, the "b"; resuming at 1 would find
// the new "&" again without end. `from` must not be empty.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

// The value must be one of the eight enumerators, as the index is not checked.
std::string_view page_language_tag(PageLanguage language) noexcept {
  return language_tags[static_cast<std::size_t>(language)];
}

const PageTextTable& oauth_page_texts() noexcept { return oauth_texts; }
const PageTextTable& captcha_page_texts() noexcept { return captcha_texts; }

// A bare "pt" or a lower-case "pt-br" therefore gives English, while "pt-BR" gives index 1, PtBr.
PageLanguage page_language(std::string_view locale) noexcept {
  for (std::size_t i = 0; i < language_tags.size(); ++i) {
    if (language_tags[i] == locale) return static_cast<PageLanguage>(i);
  }
  return PageLanguage::En;
}

std::optional<std::string> localized_text(std::string_view json_text, std::string_view key) {
  // The last argument turns parse exceptions off. Broken JSON then yields a discarded value, which
  // is not an object and leaves at the next check.
  auto parsed = nlohmann::json::parse(json_text, nullptr, false);
  if (!parsed.is_object()) return std::nullopt;
  auto found = parsed.find(key);
  if (found == parsed.end() || !found->is_string()) return std::nullopt;
  // Returns a copy, since the parsed tree ends with this call.
  return found->get<std::string>();
}

std::string page_text(const PageTextTable& table, PageLanguage language, std::string_view key) {
  if (auto text = localized_text(table[static_cast<std::size_t>(language)], key)) return *text;
  // Entry 0 is English. For PageLanguage::En this repeats the lookup that just failed and ends in
  // the empty string.
  if (auto text = localized_text(table[0], key)) return *text;
  return {};
}

std::string escape_html(std::string_view text) {
  std::string out(text);
  // The ampersand goes first, because the later replacements bring in ampersands of their own: "<"
  // becomes "&lt;", which a later ampersand pass would turn into "&amp;lt;".
  replace_all(out, "&", "&amp;");
  replace_all(out, "<", "&lt;");
  replace_all(out, ">", "&gt;");
  replace_all(out, "\"", "&quot;");
  return out;
}

// Title and body land in element content, the title twice: once for the tab and once as the
// heading. The style is inline because write_http_page sends a policy that allows inline styles
// and blocks other sources, so a script, font or image added here would not load.
std::string render_callback_page(PageLanguage language, std::string_view title, std::string_view body) {
  std::string page = "<!doctype html><html lang=\"";
  page += page_language_tag(language);
  page += "\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width\"><title>";
  page += title;
  page +=
      "</title><style>body{margin:0;min-height:100vh;display:grid;place-items:center;background:#0b0d12;"
      "color:#e8e6e1;font:16px/1.5 system-ui,sans-serif}main{max-width:28rem;padding:2rem;text-align:center}"
      "h1{font-size:1.4rem}</style></head><body><main><h1>";
  page += title;
  page += "</h1><p>";
  page += body;
  page += "</p></main></body></html>";
  return page;
}

}  // namespace qlm::qlmid
