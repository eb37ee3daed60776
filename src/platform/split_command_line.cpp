/*
 * Splits a command line into words at spaces; double quotes group text and are dropped, and a
 * quote left open gives none.
 */
#include "platform/child_process.hpp"
#include "platform/credentials/secret_text.hpp"

namespace qlm::platform {

std::optional<std::vector<std::string>> split_command_line(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false, quoted = false;
  for (char c : line) {
    if (c == '"') {
      // There is no escape character: a"b c"d becomes the one word ab cd, and "" an empty word.
      quoted = !quoted;
      in_word = true;
    } else if (c == ' ' && !quoted) {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
    } else {
      word.push_back(c);
      in_word = true;
    }
  }
  if (quoted) {
    wipe_string(word);
    for (auto& w : words) wipe_string(w);
    return std::nullopt;
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

}  // namespace qlm::platform
