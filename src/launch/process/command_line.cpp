#include "launch/process/command_line.hpp"

#include "text/utf8.hpp"
#include "text/unicode_space.hpp"

namespace qlm::launch {
namespace {

struct Shape {
  bool valid = true;  // UTF-8, no double quote, no control character
  bool has_space = false;
};

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

Shape shape_of(std::string_view text) {
  Shape s;
  for (std::size_t pos = 0, len = 1; pos < text.size(); pos += len) {
    const char32_t c = text::utf8::decode(text, pos, len);
    if (c == text::utf8::kInvalid || c == U'"' || is_control(c)) s.valid = false;
    if (text::is_unicode_space(c)) s.has_space = true;
  }
  return s;
}

bool append_argument(std::string& line, std::string_view arg) {
  const Shape s = shape_of(arg);
  if (arg.empty() || !s.valid) return false;
  line.push_back(' ');
  if (!s.has_space) {
    line.append(arg);
    return true;
  }
  // A quoted part must not end with a backslash, which would escape its closing quote.
  if (const auto eq = arg.find('='); eq != std::string_view::npos) {
    const auto head = arg.substr(0, eq + 1), rest = arg.substr(eq + 1);
    if (shape_of(head).has_space || rest.ends_with('\\')) return false;
    line.append(head);
    line.push_back('"');
    line.append(rest);
    line.push_back('"');
    return true;
  }
  if (arg.ends_with('\\')) return false;
  line.push_back('"');
  line.append(arg);
  line.push_back('"');
  return true;
}

}  // namespace

[[nodiscard]] std::expected<platform::SecretText, app::CodedError> build_game_command_line(
    std::string_view program, const std::vector<std::string>& arguments) {
  const auto refused = [] { return std::unexpected(app::CodedError(kGameArgumentInvalid)); };
  if (program.empty() || !shape_of(program).valid) return refused();
  std::string line;
  // Reserved once, so no buffer that held part of a ticket is freed unwiped while the line grows.
  std::size_t size = program.size() + 2;
  for (const auto& arg : arguments) size += arg.size() + 3;
  line.reserve(size);
  line.push_back('"');
  line.append(program);
  line.push_back('"');
  for (const auto& arg : arguments) {
    if (!append_argument(line, arg)) {
      platform::wipe_string(line);
      return refused();
    }
  }
  return platform::SecretText(std::move(line));
}

}  // namespace qlm::launch
