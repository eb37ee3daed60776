#include "platform/system_languages.hpp"

#include <algorithm>

#include "platform/environment.hpp"

namespace qlm::platform {
namespace {

constexpr std::size_t kMaxPreferred = 16;

bool iequal(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto l = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
           return l(x) == l(y);
         });
}

}  // namespace

std::vector<std::string> system_ui_locale() {
  std::vector<std::string> names;
  if (auto list = env_var("LANGUAGE")) {
    std::size_t start = 0;
    while (start <= list->size() && names.size() < kMaxPreferred) {
      const auto colon = list->find(':', start);
      std::string piece = list->substr(start, colon == std::string::npos ? std::string::npos : colon - start);
      if (!piece.empty()) names.push_back(std::move(piece));
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
  }
  std::optional<std::string> messages = env_var("LC_ALL");
  if (!messages) messages = env_var("LC_MESSAGES");
  if (!messages) messages = env_var("LANG");
  if (messages &&
      std::none_of(names.begin(), names.end(), [&](const std::string& n) { return iequal(n, *messages); }))
    names.push_back(*messages);
  return names;
}

}  // namespace qlm::platform
