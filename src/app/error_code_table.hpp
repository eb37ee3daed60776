#pragma once
// Every error code the core answers, listed once: its code, its area and what it means. A coded
// error text (`format_coded_error`) starts with one of these codes; the interface's code table is
// generated from this list (`export_error_code_table`, the interface's errors.json), and the
// error-code check (tests/layout/) refuses a code in src/ that the list lacks and an entry that no
// code answers.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/command.hpp"
#include "framework/json.hpp"

namespace qlm::app {

struct ErrorCodeDecl {
  std::string_view code;
  // The area the interface files its text under ("servers", "gameInstall", …).
  std::string_view area;
  // What the failure tells the player, in English (the interface's eight languages say it).
  std::string_view meaning;
};

// The codes the core answers.
std::span<const ErrorCodeDecl> answered_error_codes();
// Codes the interface has a text for that no code of the core answers now: the check refuses one
// that a code answers, so an entry moves to the answered list when its sender is built.
std::span<const ErrorCodeDecl> unanswered_error_codes();

// Whether a code is on either list.
bool is_listed_error_code(std::string_view code);

// The failures commands declare that are not on either list, as "command: CODE" (the exporter
// refuses to write the interface's files while there is one).
std::vector<std::string> unlisted_failures(std::span<const fw::CommandDecl> table);

// Both lists as JSON rows (code, area, meaning, answered), for the interface's errors.json.
fw::Json export_error_code_table();

}  // namespace qlm::app
