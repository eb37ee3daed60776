#pragma once
// Command declarations: each command is declared once (name, kind, parameters in reading order,
// the answer when its blocking work aborts, its body, the shape of its reply). The dispatcher's
// table, the wrappers and the interface's typed calls and replies all follow from that one
// declaration.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "framework/json.hpp"
#include "framework/reply_shape.hpp"
#include "framework/states.hpp"
#include "platform/credentials/secret_text.hpp"

namespace qlm::fw {

class App;
class Call;

enum class CommandKind { sync, async };
enum class ParamType { text, flag, u32, number, record, state };

struct Param {
  std::string_view key;  // camelCase argument key, or the state parameter's name
  ParamType type = ParamType::text;
  bool optional = false;
  std::type_index state_type = std::type_index(typeid(void));
  bool secret = false;  // a password or code: its text is wiped once the body has run
};

inline Param text(std::string_view key) { return {key, ParamType::text}; }
inline Param opt_text(std::string_view key) { return {key, ParamType::text, true}; }
inline Param flag(std::string_view key) { return {key, ParamType::flag}; }
inline Param opt_flag(std::string_view key) { return {key, ParamType::flag, true}; }
inline Param u32(std::string_view key) { return {key, ParamType::u32}; }
inline Param opt_u32(std::string_view key) { return {key, ParamType::u32, true}; }
inline Param number(std::string_view key) { return {key, ParamType::number}; }
inline Param record(std::string_view key) { return {key, ParamType::record}; }
inline Param opt_record(std::string_view key) { return {key, ParamType::record, true}; }
// A text or record argument that carries a password or a code: read it with `secret_text`; every
// copy the framework holds is wiped when the body returns.
inline Param secret(Param p) {
  p.secret = true;
  return p;
}
template <class T>
Param state(std::string_view param_name) {
  return {param_name, ParamType::state, false, std::type_index(typeid(T))};
}
// A managed state the command reads when the application has it (null otherwise).
template <class T>
Param opt_state(std::string_view param_name) {
  return {param_name, ParamType::state, true, std::type_index(typeid(T))};
}

// A command's answer: a JSON value, or the JSON error value that rejects the call.
using CommandResult = std::expected<Json, Json>;
using Body = std::function<CommandResult(Call&)>;

struct CommandDecl {
  std::string_view name;
  CommandKind kind = CommandKind::sync;
  std::vector<Param> params;
  Body body;
  // What the call answers when its blocking work aborts (a coded error text or a service error
  // record); null for commands that do all their work on the task or handle that themselves.
  Json on_abort = nullptr;
  // The windows granted the command: the permission tables and the interface's command file are
  // generated from this. Most commands belong to the main window's interface; none: served but
  // callable from no page.
  std::vector<std::string_view> windows{"main"};
  // The shape of the value a successful call answers (`fw::reply`, or `app::shape_of<T>()` for a
  // record of the codec): exported with the command, it types the interface's call of it. Every
  // command declares one; null only until it does.
  Json reply = nullptr;
  // The coded errors a failed call answers (its body's codes, those of the calls it passes through
  // and its abort answer): exported with the command beside its reply; each is on the core's list
  // of error codes. Every command of the application declares them, none with `.fails({})`;
  // `failures_declared` tells that from a command (a test's own) that declares nothing.
  std::vector<std::string_view> failures{};
  bool failures_declared = false;

  CommandDecl&& replies(Json shape) && {
    reply = std::move(shape);
    return std::move(*this);
  }
  CommandDecl&& fails(std::vector<std::string_view> codes) && {
    failures = std::move(codes);
    failures_declared = true;
    return std::move(*this);
  }
};

// Overwrites every text inside a JSON value (strings, object keys stay).
void wipe_json_texts(Json& value) noexcept;

// The parameters of one call, read and checked before the body runs.
class Call {
 public:
  Call(App& app, std::string window_label, const CommandDecl& decl, std::vector<Json> values,
       std::vector<std::shared_ptr<void>> states);

  App& app() const { return app_; }
  const std::string& window_label() const { return window_label_; }
  std::string_view command() const { return decl_.name; }

  std::string text(std::string_view key) const;
  std::optional<std::string> opt_text(std::string_view key) const;
  bool flag(std::string_view key) const;  // an optional flag that is absent reads false
  std::optional<bool> opt_flag(std::string_view key) const;
  std::uint32_t u32(std::string_view key) const;
  std::optional<std::uint32_t> opt_u32(std::string_view key) const;
  double number(std::string_view key) const;
  const Json& record(std::string_view key) const;  // null when an optional record is absent
  platform::SecretText secret_text(std::string_view key) const;
  std::optional<platform::SecretText> opt_secret_text(std::string_view key) const;
  // Overwrites the texts of the secret arguments (the framework calls it when the body returns).
  void wipe_secrets();

  template <class T>
  std::shared_ptr<T> state(std::string_view param_name) const {
    return std::static_pointer_cast<T>(state_erased(param_name));
  }

  // Runs `work` on the runtime's blocking pool and waits; when it aborts, the command's
  // abort answer (declared with the command) comes back as the failure.
  [[nodiscard]] CommandResult blocking(std::function<CommandResult()> work) const;

 private:
  const Json& value(std::string_view key) const;
  std::shared_ptr<void> state_erased(std::string_view param_name) const;
  App& app_;
  std::string window_label_;
  const CommandDecl& decl_;
  std::vector<Json> values_;  // by parameter index
  std::vector<std::shared_ptr<void>> states_;
};

}  // namespace qlm::fw
