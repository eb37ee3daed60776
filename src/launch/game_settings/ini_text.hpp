#pragma once
// Key-by-key edits of an ini text that keep everything else byte for byte: other sections, other
// keys, comments, blank lines and each line's own ending. A section is named by its whole header
// line, brackets included ("[ScalabilityGroups]"); headers and keys match ignoring ASCII case, and
// a section may appear more than once.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qlm::launch {

struct IniEntry {
  std::string key;
  std::string value;
  bool add_if_missing = true;  // off: the entry only replaces lines that are already there
};

// The trimmed value of the first line of the key in the section, or none.
std::optional<std::string> ini_get(std::string_view text, std::string_view section, std::string_view key);
// Every line of an entry's key in the section is replaced; missing entries that may be added come
// after the section's last non-blank line, or in a new section at the end.
std::string ini_set(std::string_view text, std::string_view section, const std::vector<IniEntry>& entries);
// Every line of the key in the section is dropped with its line ending.
std::string remove_ini_key(std::string_view text, std::string_view section, std::string_view key);

// ASCII white space off both ends.
std::string_view trim_ascii(std::string_view s);
bool equals_ascii_ci(std::string_view a, std::string_view b);

}  // namespace qlm::launch
