#include "play/game_states.hpp"

#include "app/record_codec.hpp"
#include "framework/task_runtime.hpp"
#include "launch/adapters/adapter_records.hpp"
#include "overlay/update_state.hpp"
#include "overlay/update_view.hpp"
#include "play/game_folder_resolution.hpp"
#include "play/gravewind_starter.hpp"
#include "play/install_status.hpp"
#include "play/running_check.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::play {
namespace {

namespace fs = std::filesystem;

bool program_exists(const launch::AdapterTable& table, std::string_view game_id) {
  auto it = table.find(game_id);
  if (it == table.end() || !it->second.program) return false;
  const auto program = platform::utf8_path(*it->second.program);
  std::error_code ec;
  return std::filesystem::exists(program, ec) && !std::filesystem::is_directory(program, ec);
}

}  // namespace

std::vector<GameStateRecord> game_state_of(const std::shared_ptr<fw::AppLink>& link,
                                           const std::shared_ptr<overlay::UpdateState>& update) {
  auto& runtime = fw::TaskRuntime::shared();
  const launch::AdapterTable table =
      runtime.run_blocking([] { return play_adapter_table(); }).value_or(launch::AdapterTable{});
  struct Selected {
    bool located = false;
    // A selected local server counts only its own copy, never the official folder's starter.
    bool own_copy_only = false;
  };
  const Selected selected =
      runtime
          .run_blocking([] {
            Selected s;
            auto status = server_install_status(std::nullopt);
            s.own_copy_only = status && status->server_kind == servers::ServerKind::local;
            s.located = s.own_copy_only ? !selected_local_copy_problem() : status && status->located;
            return s;
          })
          .value_or(Selected{});
  const auto folder = adapter_game_folder(table);
  struct Probe {
    std::vector<fs::path> candidates;
    GameProcessCheck check;
  };
  auto probe = runtime.run_blocking([folder] {
    Probe p;
    p.candidates = game_exe_candidates(folder);
    p.check = game_process_check(p.candidates);
    return p;
  });
  GameProcessCheck check;
  if (probe) {
    check = probe->check;
    if (check.running || check.launch_game) (void)start_game_run_watch(link, probe->candidates);
  } else {
    check.launch_game = launch::running_adapter_game();
  }

  std::vector<GameStateRecord> records;
  for (auto id : launch::kKnownGameIds) {
    GameStateRecord r;
    r.game_id = std::string(id);
    r.running = check.launch_game == id || (id == launch::kGravewindId && check.running);
    const bool main_game = id == launch::kGravewindId;
    const bool from_starter = !(main_game && selected.own_copy_only) && program_exists(table, id);
    r.installed = from_starter || (main_game && selected.located) || r.running;
    records.push_back(std::move(r));
  }
  if (update) {
    auto answer = runtime.run_blocking([controller = update->controller]() -> std::optional<fw::Json> {
      auto view = overlay::game_update_state_view(*controller);
      if (!view) return std::nullopt;
      auto json = app::to_json_value(*view);
      if (!json) return std::nullopt;
      return fw::Json(std::move(*json));
    });
    if (answer && *answer && (*answer)->is_object() && (**answer).value("enabled", false))
      for (auto& r : records)
        if (r.game_id == launch::kGravewindId) r.update = std::move(**answer);
  }
  return records;
}

fw::Json serialize_game_states_result(const std::vector<GameStateRecord>& records) {
  fw::Json out = fw::Json::array();
  for (const auto& r : records) {
    fw::Json entry = fw::Json::object();
    entry["gameId"] = r.game_id;
    entry["installed"] = r.installed;
    entry["running"] = r.running;
    if (r.update) entry["update"] = *r.update;
    out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace qlm::play
