/*
 * Turns a JSON file into display facts, dropping malformed list entries one by one instead of
 * rejecting the file. The override reads its path from the environment and hands it to the reader,
 * which converts names to UTF-16.
 */
#include "platform/display_facts_file.hpp"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include <unicode/unistr.h>

#include "platform/environment.hpp"
#include "platform/json_read.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::platform {

std::u16string display_text_utf16(std::string_view utf8) {
  const auto u =
      icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  // The length counts UTF-16 units, so a character outside the basic plane, such as U+1F600, keeps
  // both its surrogates.
  return std::u16string(u.getBuffer(), u.getBuffer() + u.length());
}

std::optional<DisplayFacts> read_display_facts_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  // Text that fails to parse becomes a null value, so the object check below rejects it too.
  const auto j = read_json(text.str()).value_or(nlohmann::json());
  if (!j.is_object()) return std::nullopt;
  auto size = [](const nlohmann::json& v) -> std::optional<RawDisplayMode> {
    // [1920, 1080] passes; [1920, -1], [1920.5, 1080] and [1920] give none.
    if (!v.is_array() || v.size() != 2 || !v[0].is_number_unsigned() || !v[1].is_number_unsigned())
      return std::nullopt;
    return RawDisplayMode{v[0].get<std::uint32_t>(), v[1].get<std::uint32_t>()};
  };
  DisplayFacts facts;
  for (const auto& m : j.value("modes", nlohmann::json::array()))
    if (auto s = size(m)) facts.modes.push_back(*s);
  // Indexing a const object needs an existing key, hence the contains test.
  if (j.contains("current")) facts.current = size(j["current"]);
  for (const auto& d : j.value("devices", nlohmann::json::array()))
    if (d.is_object() && d.value("name", nlohmann::json()).is_string())
      facts.devices.push_back({display_text_utf16(d["name"].get<std::string>()), d.value("primary", false)});
  for (const auto& a : j.value("adapters", nlohmann::json::array()))
    if (a.is_string()) facts.adapters.push_back(display_text_utf16(a.get<std::string>()));
  return facts;
}

std::optional<DisplayFacts> display_facts_override() {
#ifdef QLM_DEV_OVERRIDES
  // An unreadable file yields empty facts, because none would look like an unset variable.
  if (auto file = env_var("QLM_DISPLAY_FACTS"))
    return read_display_facts_file(utf8_path(*file)).value_or(DisplayFacts{});
#endif
  return std::nullopt;
}

}  // namespace qlm::platform
