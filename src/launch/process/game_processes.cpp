#include "launch/process/game_processes.hpp"

#include <cstdint>

#include "app/coded_error.hpp"
#include "text/utf8.hpp"
#include "launch/process/running_game.hpp"
#include "platform/ascii_case.hpp"
#include "platform/process_list.hpp"
#include "text/unicode_space.hpp"

namespace qlm::launch {
namespace {

constexpr std::string_view kProcessCheck = "CORE_LAUNCH_PROCESS_CHECK";

[[nodiscard]] std::expected<std::vector<platform::ListedProcess>, app::CodedError> listed(
    std::string_view name) {
  auto found = platform::list_processes_named(name);
  if (!found) return std::unexpected(app::core_error_with_detail(kProcessCheck, {}, found.error()));
  return std::move(*found);
}

}  // namespace

bool is_server_instance(std::string_view line) {
  std::size_t word_start = 0, pos = 0;
  while (pos <= line.size()) {
    std::size_t len = 1;
    const bool at_end = pos == line.size();
    if (at_end || text::is_unicode_space(text::utf8::decode(line, pos, len))) {
      if (pos > word_start && platform::ascii_iequals(line.substr(word_start, pos - word_start), "-server"))
        return true;
      if (at_end) break;
      word_start = pos + len;
    }
    pos += len;
  }
  return false;
}

[[nodiscard]] std::expected<std::vector<GameProcessEntry>, app::CodedError> list_game_processes() {
  auto found = listed(kGameImageName);
  if (!found) return std::unexpected(found.error());
  std::vector<GameProcessEntry> out;
  for (auto& p : *found) out.push_back({std::move(p.command_line)});
  return out;
}

[[nodiscard]] std::expected<bool, app::CodedError> is_game_process_running() {
  if (running_game_pid().load() != 0) return true;
  auto found = list_game_processes();
  if (!found) return std::unexpected(found.error());
  for (const auto& p : *found)
    if (!p.command_line || !is_server_instance(*p.command_line)) return true;
  return false;
}

[[nodiscard]] std::expected<bool, app::CodedError> any_game_process() {
  auto found = list_game_processes();
  if (!found) return std::unexpected(found.error());
  return !found->empty();
}

[[nodiscard]] std::expected<std::vector<ProcessEntry>, app::CodedError> find_game_process_by_path(
    std::string_view image_name) {
  auto found = listed(image_name);
  if (!found) return std::unexpected(found.error());
  std::vector<ProcessEntry> out;
  for (auto& p : *found)
    out.push_back({static_cast<std::uint32_t>(p.pid), std::move(p.image_path), std::move(p.command_line)});
  return out;
}

std::optional<std::string> read_process_command_line(std::uint32_t pid) {
  return platform::read_process_command_line(static_cast<platform::ProcessId>(pid));
}

}  // namespace qlm::launch
