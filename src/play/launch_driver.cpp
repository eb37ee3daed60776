/*
 * Takes a game's adapter row from validation to a running child process. launch_with_adapter tests
 * the row with a dry run, claims the shared launch state, pins the program, and only then asks for
 * a ticket, puts it into the arguments and spawns. Two threads follow the child: they share its
 * output through a slot that one of them can empty, and the waiting thread clears the recorded run
 * once the child exits. The launch-in-progress flag and the recorded run both live in the state
 * the context points to.
 */
#include "play/launch_driver.hpp"

#include <memory>
#include <mutex>

#include "app/token_shape.hpp"
#include "launch/adapters/start_signal.hpp"
#include "play/gravewind_starter.hpp"
#include "launch/process/command_line.hpp"
#include "platform/named_thread.hpp"
#include "game_modules/library_client.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::play {
namespace {

// The started program's output, shared by the two threads; whichever takes it reads it.
struct OutputSlot {
  std::mutex mutex;
  std::optional<platform::UniqueFd> reader;
  // Empties the slot under the lock, so the first caller becomes the reader's only owner and a
  // later one gets nothing.
  std::optional<platform::UniqueFd> take() {
    std::lock_guard lock(mutex);
    return std::exchange(reader, std::nullopt);
  }
};

// Accepts 64 hex digits in either case, the 32 bytes of a SHA-256; 63 characters or a single 'g'
// fail.
bool is_hex_digest(const std::string& text) {
  if (text.size() != 64) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

// One argument with "{ticket}" is enough, and a row without it is refused because the program
// would start with no ticket. "{device_id}" is not required.
bool row_is_startable(const launch::GameAdapter& row) {
  if (!row.program || !row.enabled || !row.launch_enabled || row.arguments.empty()) return false;
  for (const auto& a : row.arguments)
    if (a.find("{ticket}") != std::string::npos) return true;
  return false;
}

// The search goes on behind the inserted text, so a replacement that contains `from` is not
// expanded again: with "-t={ticket}" and "ab" the match is at 3 and the next search starts at 5.
// `from` must not be empty, or the loop would not end.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

void watch_output(OutputSlot& slot, const std::string& game_id, const std::function<bool()>& job_active) {
  if (auto reader = slot.take()) launch::watch_game_started(reader->get(), game_id, job_active);
}

}  // namespace

std::string dry_run_ticket() { return std::string(app::token_prefix::launch_ticket) + std::string(43, 'x'); }

std::string substitute_launch_placeholders(std::string_view argument, std::string_view ticket,
                                           std::string_view device_id) {
  std::string out(argument);
  replace_all(out, "{ticket}", ticket);
  replace_all(out, "{device_id}", device_id);
  return out;
}

[[nodiscard]] std::expected<platform::SecretText, app::CodedError> build_adapter_command_line(
    const launch::GameAdapter& row, std::string_view ticket, std::string_view device_id) {
  std::vector<std::string> arguments;
  for (const auto& a : row.arguments)
    arguments.push_back(substitute_launch_placeholders(a, ticket, device_id));
  auto line = launch::build_game_command_line(row.program.value_or(""), arguments);
  // These copies hold the ticket in plain text. They are wiped before the result is looked at, so
  // a line that fails to build leaves through the same step.
  for (auto& a : arguments) platform::wipe_string(a);
  if (!line) return std::unexpected(app::CodedError(launch::kAdapterInvalid));
  return std::move(*line);
}

[[nodiscard]] std::expected<void, app::CodedError> launch_with_adapter(AdapterLaunchContext& context,
                                                                       const launch::AdapterTable& table,
                                                                       std::string_view game_id) {
  const launch::GameAdapter* row = launch::find_game_adapter(table, game_id);
  if (!row) return std::unexpected(app::CodedError("CORE_GAME_LAUNCH_DISABLED"));
  const app::CodedError invalid(launch::kAdapterInvalid);
  if (!row_is_startable(*row)) return std::unexpected(invalid);
  // A malformed digest makes the whole row invalid here, before the pin function gets to see it.
  for (const auto& pin : row->pins)
    if (!is_hex_digest(pin.sha256)) return std::unexpected(invalid);
  // The arguments must build with a ticket of the real shape before a real ticket is asked for.
  if (!build_adapter_command_line(*row, dry_run_ticket(), kDryRunDeviceId)) return std::unexpected(invalid);
  // Asked without a fetch first, so a maintenance already known refuses before the launch is
  // claimed.
  if (context.maintenance)
    if (auto blocked = context.maintenance(game_id, false)) return std::unexpected(*blocked);
  launch::AdapterLaunchState& state = *context.state;
  if (state.running_game()) return std::unexpected(app::CodedError("CORE_LAUNCH_ALREADY_RUNNING"));
  // The running check alone cannot tell two launches apart that both saw no game; the one that
  // fails to claim the flag stops here.
  if (!state.try_begin_launch()) return std::unexpected(app::CodedError("CORE_LAUNCH_ALREADY_PREPARING"));
  // From here every way out clears the launch-in-progress flag.
  struct EndLaunch {
    launch::AdapterLaunchState& state;
    ~EndLaunch() { state.end_launch(); }
  } end_launch{state};

  if (context.hold_reason)
    if (auto reason = context.hold_reason()) return std::unexpected(*reason);
  // The pinned starter stays in this function's hands until it is moved into the spawn, so what
  // was matched against the pins is what gets handed over.
  auto pinned = context.pin(platform::utf8_path(*row->program), row->pins);
  if (!pinned) return std::unexpected(launch::launch_adapter_error_code(pinned.error()));
  if (context.hold_starter_file && context.starter_file_slot) {
    // The new file is opened before the slot is emptied, so a failed hold leaves the slot as it
    // was.
    auto held = hold_starter_json(pinned->path);
    if (!held) return std::unexpected(held.error());
    context.starter_file_slot->reset();
    context.starter_file_slot->emplace(std::move(*held));
  }
  bool create_account = false;
  if (context.decide_new_game_account) {
    auto decided = context.decide_new_game_account(game_id);
    if (!decided) return std::unexpected(decided.error());
    create_account = *decided;
  }
  // Deciding on a new account can wait for the player, so the gate is asked again, this time with
  // a fresh state, before a ticket is issued.
  if (context.maintenance)
    if (auto blocked = context.maintenance(game_id, true)) return std::unexpected(*blocked);
  auto service_id = game_modules::resolve_game_adapter_id(game_id);
  if (!service_id) return std::unexpected(app::CodedError("CORE_GAME_LAUNCH_DISABLED"));
  if (!context.issue_play_ticket) return std::unexpected(app::CodedError("CORE_GAME_TICKET_REFUSED"));
  auto ticket = context.issue_play_ticket(*service_id, context.platform, create_account);
  if (!ticket) return std::unexpected(ticket.error());
  auto line = build_adapter_command_line(*row, ticket->ticket.reveal(), ticket->device_id);
  // Cleared before the line is checked, so the failing path drops the ticket too.
  ticket->ticket.clear();
  if (!line) return std::unexpected(invalid);

  // Output is wanted only for the start line, so it is captured for this one game and only when a
  // hook is there to receive the signal.
  const bool capture = game_id == launch::kGravewindId && launch::game_hook_slots().game_started.filled();
  auto child = spawn_adapter_process(std::move(*pinned), std::move(*line),
                                     SpawnHooks{context.hold_reason, context.bind_job, capture});
  if (!child) return std::unexpected(launch::launch_adapter_error_code(child.error()));

  const std::string game(game_id);
  // The run is recorded before the flag drops, so a second launch meets either the flag or the
  // running game, with no gap between them.
  const std::uint64_t generation = state.record(child->pid, game);
  state.end_launch();
  if (context.launch_changed) context.launch_changed();

  auto slot = std::make_shared<OutputSlot>();
  const bool has_reader = child->output.get() >= 0;
  if (has_reader) slot->reader.emplace(std::move(child->output));
  // True when there is nothing to read or the signal thread has started. False leaves the reading
  // to the wait thread, so the start line is still looked for.
  bool output_handled = !has_reader;
  if (has_reader)
    output_handled = platform::spawn_named_thread(
        "game-started-signal",
        [slot, game, job_active = context.job_active] { watch_output(*slot, game, job_active); });
  // The child moves into shared ownership because the wait thread needs it after this function has
  // returned; its output was moved out above.
  auto waited = std::make_shared<AdapterChild>(std::move(*child));
  (void)platform::spawn_named_thread(
      "game-adapter-wait", [slot, waited, game, generation, output_handled, state = context.state,
                            job_active = context.job_active, launch_changed = context.launch_changed] {
        if (!output_handled) watch_output(*slot, game, job_active);
        const std::uint32_t code = wait_child_exit(*waited);
        // A false answer means this generation was not the one to clear, so neither the change
        // notice nor the exit hook is called for it.
        if (!state->clear(generation)) return;
        if (launch_changed) launch_changed();
        if (const auto* on_exit = launch::game_hook_slots().adapter_exit.get()) (*on_exit)(game, code);
      });
  return {};
}

fw::Json adapter_status_list() {
  const launch::AdapterTable table = game_adapter_table(std::nullopt, builtin_starter_pins());
  fw::Json out = fw::Json::array();
  for (auto id : launch::kKnownGameIds) {
    fw::Json entry = fw::Json::object();
    entry["gameId"] = std::string(id);
    // The same lookup opens launch_with_adapter, but a row found here may still be refused there
    // as not startable.
    entry["enabled"] = launch::find_game_adapter(table, id) != nullptr;
    out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace qlm::play
