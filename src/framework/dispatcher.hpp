#pragma once
// The one command dispatcher: exact name lookup in a table fixed at build time, then the
// command's wrapper (sync on the delivering thread, async as a detached task).
#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "framework/command.hpp"
#include "framework/invocation.hpp"

namespace qlm::fw {

inline constexpr std::size_t kMinCommandName = 9;
inline constexpr std::size_t kMaxCommandName = 35;

class Dispatcher {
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

// The wrapper: reads the parameters, runs the body and answers the call exactly once.
void run_wrapper(const CommandDecl& decl, Invocation inv);

// The table as JSON (name, kind, argument keys and types), for the interface's typed calls.
Json export_command_table(std::span<const CommandDecl> table);

}  // namespace qlm::fw
