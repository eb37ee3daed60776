#pragma once
// The one command dispatcher: exact name lookup in a table fixed at build time, then the
// command's wrapper (sync on the delivering thread, async as a detached task).
#include <array>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "framework/command.hpp"
#include "framework/invocation.hpp"

namespace qlm::fw {

inline constexpr std::size_t kMinCommandName = 9;
inline constexpr std::size_t kMaxCommandName = 35;

// The one rule for a command name's length: 9 to 35 bytes, never 29 or 30. Any other length is
// refused before a single byte is compared; a declaration outside the rule is never served.
constexpr bool command_name_fits(std::string_view name) {
  const auto n = name.size();
  return n >= kMinCommandName && n <= kMaxCommandName && n != 29 && n != 30;
}

// Held by a shared_ptr (as the application's invoke handler holds it), an async command's task
// keeps the table alive until its body has returned and its secrets are wiped: the application
// and its handler may go while the task still runs.
class Dispatcher : public std::enable_shared_from_this<Dispatcher> {
 public:
  explicit Dispatcher(std::vector<CommandDecl> table);

  // Handled: the invocation went to its command's wrapper, which answers it. Not handled: the
  // invocation is released unanswered and the framework answers "not found".
  bool dispatch(Invocation inv) const;

  const CommandDecl* find(std::string_view name) const;
  const std::vector<CommandDecl>& table() const { return table_; }

 private:
  std::vector<CommandDecl> table_;
  // Indexes into table_, by name length.
  std::array<std::vector<std::size_t>, kMaxCommandName + 1> by_length_;
};

// The wrapper: reads the parameters, runs the body and answers the call exactly once. An async
// task holds `keep_alive` (the owner of `decl`) until it has done so.
void run_wrapper(const CommandDecl& decl, Invocation inv, std::shared_ptr<const void> keep_alive = nullptr);

// The table as JSON (name, kind, the windows granted it, argument keys and types, the reply's
// shape, the declared failures): the interface's command file, from which its typed calls and
// replies and the permission tables are generated.
Json export_command_table(std::span<const CommandDecl> table);

// A generated file's text: a JSON array, one row per line, so a change shows as changed rows.
std::string export_file_text(const Json& rows);

}  // namespace qlm::fw
