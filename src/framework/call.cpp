/*
 * Gives a command body typed access to the parameters read for it, and wipes the secret ones
 * afterwards. The getters look a key up in the declaration and use its index in the value or state
 * list, so both lists must follow the declaration's order. They convert without checking again,
 * because `read_params` has already matched each value to its declared type.
 */
#include "framework/command.hpp"

#include "framework/app.hpp"

namespace qlm::fw {

// The application and the declaration are held by reference and must outlive the call.
Call::Call(App& app, std::string window_label, const CommandDecl& decl, std::vector<Json> values,
           std::vector<std::shared_ptr<void>> states)
    : app_(app),
      window_label_(std::move(window_label)),
      decl_(decl),
      values_(std::move(values)),
      states_(std::move(states)) {}

const Json& Call::value(std::string_view key) const {
  for (std::size_t i = 0; i < decl_.params.size(); ++i) {
    if (decl_.params[i].key == key && decl_.params[i].type != ParamType::state) return values_[i];
  }
  // A key the declaration lacks is a mistake in the command, not in the page's arguments;
  // `run_now` catches the exception and rejects the call.
  throw std::logic_error("command " + std::string(decl_.name) + " reads undeclared key " + std::string(key));
}

std::shared_ptr<void> Call::state_erased(std::string_view param_name) const {
  for (std::size_t i = 0; i < decl_.params.size(); ++i) {
    if (decl_.params[i].key == param_name && decl_.params[i].type == ParamType::state) return states_[i];
  }
  throw std::logic_error("command " + std::string(decl_.name) + " takes undeclared state " +
                         std::string(param_name));
}

std::string Call::text(std::string_view key) const { return value(key).get<std::string>(); }

std::optional<std::string> Call::opt_text(std::string_view key) const {
  const Json& v = value(key);
  return v.is_null() ? std::nullopt : std::optional(v.get<std::string>());
}

bool Call::flag(std::string_view key) const { return opt_flag(key).value_or(false); }

std::optional<bool> Call::opt_flag(std::string_view key) const {
  const Json& v = value(key);
  return v.is_null() ? std::nullopt : std::optional(v.get<bool>());
}

// `reader_message` has let through only 0 to 4294967295, so nothing is cut off here.
std::uint32_t Call::u32(std::string_view key) const { return value(key).get<std::uint32_t>(); }

std::optional<std::uint32_t> Call::opt_u32(std::string_view key) const {
  const Json& v = value(key);
  return v.is_null() ? std::nullopt : std::optional(v.get<std::uint32_t>());
}

double Call::number(std::string_view key) const { return value(key).get<double>(); }

const Json& Call::record(std::string_view key) const { return value(key); }

platform::SecretText Call::secret_text(std::string_view key) const {
  // `get_ref` reads the stored text in place, so no extra plain string is left behind unwiped.
  return platform::SecretText(std::string_view(value(key).get_ref<const std::string&>()));
}

std::optional<platform::SecretText> Call::opt_secret_text(std::string_view key) const {
  const Json& v = value(key);
  if (v.is_null()) return std::nullopt;
  return platform::SecretText(std::string_view(v.get_ref<const std::string&>()));
}

void Call::wipe_secrets() {
  for (std::size_t i = 0; i < decl_.params.size() && i < values_.size(); ++i) {
    if (decl_.params[i].secret) wipe_json_texts(values_[i]);
  }
}

void wipe_json_texts(Json& value) noexcept {
  if (value.is_string()) {
    platform::wipe_string(value.get_ref<std::string&>());
  } else if (value.is_array() || value.is_object()) {
    // Elements are taken by reference, so the stored texts themselves are overwritten, at whatever
    // depth they sit.
    for (auto& element : value) wipe_json_texts(element);
  }
}

CommandResult Call::blocking(std::function<CommandResult()> work) const {
  auto done = app_.runtime().run_blocking(std::move(work));
  // Only aborted work gets the declared answer; an error that the work itself returned passes
  // through below.
  if (!done) return std::unexpected(decl_.on_abort);
  return std::move(*done);
}

}  // namespace qlm::fw
