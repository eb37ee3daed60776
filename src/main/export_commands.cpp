// Writes the interface's generated files from the core's declarations: commands.json (every
// command: name, kind, the windows granted it, its arguments, the shape of its reply, its declared
// failures), events.json (every event) and errors.json (every error code of the core's list). The
// permission tables and the interface's typed calls, replies and code table are generated from
// them; a test proves the checked-in files match.
// usage: qlm_export_commands OUT_FOLDER   (prints commands.json when no folder is given)
#include <fstream>
#include <iostream>

#include "app/error_code_table.hpp"
#include "commands/event_declarations.hpp"
#include "commands/command_table.hpp"
#include "framework/dispatcher.hpp"
#include "platform/utf8_path.hpp"

namespace {

bool write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) std::cerr << "cannot write " << qlm::platform::path_utf8(path) << "\n";
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  const auto table = qlm::commands::command_table();
  // A declared failure the list lacks would reach the interface without a text.
  const auto unlisted = qlm::app::unlisted_failures(table);
  for (const auto& failure : unlisted)
    std::cerr << "declared failure not in src/app/error_code_table.cpp: " << failure << "\n";
  if (!unlisted.empty()) return 1;
  const std::string commands = qlm::fw::export_file_text(qlm::fw::export_command_table(table));
  if (argc < 2) {
    std::cout << commands;
    return 0;
  }
  const std::filesystem::path folder = argv[1];
  const std::string events = qlm::fw::export_file_text(qlm::commands::export_event_table());
  const std::string errors = qlm::fw::export_file_text(qlm::app::export_error_code_table());
  return write_file(folder / "commands.json", commands) && write_file(folder / "events.json", events) &&
                 write_file(folder / "errors.json", errors)
             ? 0
             : 1;
}
