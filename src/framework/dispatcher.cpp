/*
 * Finds the declaration for a call's command name, reads its parameters, runs its body and answers
 * the reply. `dispatch` hands over to `run_wrapper`, which does this at once for a sync command
 * and in a runtime task for an async one; both end in `run_now`. The export functions turn the
 * same declarations into JSON rows and file text.
 */
#include "framework/dispatcher.hpp"

#include <cstring>

#include "framework/app.hpp"
#include "framework/arg_reader.hpp"

namespace qlm::fw {
namespace {

void answer(Reply& reply, CommandResult result) {
  try {
    if (result) {
      reply.resolve(std::move(*result));
    } else {
      reply.reject(std::move(result.error()));
    }
  } catch (const std::exception& e) {
    // A value that cannot be serialised answers the serialiser's message.
    reply.reject(Json(e.what()));
  }
}

// Passwords and codes do not outlive the call that carried them.
void wipe_secret_args(const CommandDecl& decl, Invocation& inv) {
  if (!inv.args.is_object()) return;
  for (const auto& p : decl.params) {
    if (!p.secret) continue;
    if (auto it = inv.args.find(std::string(p.key)); it != inv.args.end()) wipe_json_texts(*it);
  }
}

void run_now(const CommandDecl& decl, Invocation& inv, std::expected<ReadParams, std::string> params) {
  if (!params) {
    wipe_secret_args(decl, inv);
    inv.reply->reject(Json(params.error()));
    return;
  }
  Call call(*inv.app, inv.window_label, decl, std::move(params->values), std::move(params->states));
  CommandResult result;
  try {
    result = decl.body(call);
  } catch (const std::exception& e) {
    // A body that throws answers as aborted work does, or with the exception's message when no
    // abort answer is declared.
    result = std::unexpected(decl.on_abort.is_null() ? Json(e.what()) : decl.on_abort);
  }
  // The secrets sit in two places, the values copied for the body and the invocation's own
  // arguments, and both are wiped before the answer goes out.
  call.wipe_secrets();
  wipe_secret_args(decl, inv);
  answer(*inv.reply, std::move(result));
}

}  // namespace

Dispatcher::Dispatcher(std::vector<CommandDecl> table) : table_(std::move(table)) {
  for (std::size_t i = 0; i < table_.size(); ++i) {
    // Indices are added in table order, so of two commands with one name `find` gives the first. A
    // name that does not fit is never found.
    if (command_name_fits(table_[i].name)) by_length_[table_[i].name.size()].push_back(i);
  }
}

const CommandDecl* Dispatcher::find(std::string_view name) const {
  if (!command_name_fits(name)) return nullptr;
  const auto n = name.size();
  for (auto i : by_length_[n]) {
    if (std::memcmp(table_[i].name.data(), name.data(), n) == 0) return &table_[i];
  }
  return nullptr;
}

bool Dispatcher::dispatch(Invocation inv) const {
  const CommandDecl* decl = find(inv.command);
  if (!decl) return false;
  // The lock yields a share in this dispatcher, whose table holds `decl`, so an async task can
  // outlive the caller's hold; it is null when no shared pointer owns the dispatcher.
  run_wrapper(*decl, std::move(inv), weak_from_this().lock());
  return true;
}

// An async task refers to `decl` after this returns, so `keep_alive` must own it unless it
// outlives the task anyway.
void run_wrapper(const CommandDecl& decl, Invocation inv, std::shared_ptr<const void> keep_alive) {
  if (decl.kind == CommandKind::sync) {
    auto params = read_params(decl, inv, inv.app->states());
    run_now(decl, inv, std::move(params));
    return;
  }
  auto moved = std::make_shared<Invocation>(std::move(inv));
  // The task may start after its application is gone: it reads the states it declared while the
  // application stands, and holds them for its body. A task whose application has gone answers
  // that it ended (the reply's own answer) without running.
  moved->app->runtime().spawn([&decl, moved, link = moved->app->link(), keep_alive = std::move(keep_alive)] {
    std::optional<std::expected<ReadParams, std::string>> params;
    if (!link->with([&](App& app) { params = read_params(decl, *moved, app.states()); })) {
      wipe_secret_args(decl, *moved);
      return;
    }
    run_now(decl, *moved, std::move(*params));
  });
}

Json export_command_table(std::span<const CommandDecl> table) {
  // Indexed by the value of `ParamType`, so the order must match the enum: `ParamType::u32` is 2
  // and gives "u32".
  static constexpr const char* kTypes[] = {"text", "flag", "u32", "number", "record", "state"};
  Json out = Json::array();
  for (const auto& d : table) {
    Json args = Json::array();
    for (const auto& p : d.params) {
      if (p.type == ParamType::state) continue;
      args.push_back({{"key", p.key}, {"type", kTypes[static_cast<int>(p.type)]}, {"optional", p.optional}});
    }
    Json windows = Json::array();
    for (const auto w : d.windows) windows.push_back(w);
    Json fails = Json::array();
    for (const auto code : d.failures) fails.push_back(code);
    out.push_back({{"name", d.name},
                   {"kind", d.kind == CommandKind::sync ? "sync" : "async"},
                   {"windows", windows},
                   {"args", args},
                   {"reply", d.reply},
                   {"fails", fails}});
  }
  return out;
}

// Puts each row on a line of its own, with a comma after all but the last; no rows give "[" and
// "]" on two lines.
std::string export_file_text(const Json& rows) {
  std::string text = "[\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    text += "  " + rows[i].dump() + (i + 1 < rows.size() ? ",\n" : "\n");
  }
  return text + "]\n";
}

}  // namespace qlm::fw
