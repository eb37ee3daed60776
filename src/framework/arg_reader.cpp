/*
 * Turns one call's JSON arguments and the application's managed states into the slots a command
 * body reads. `read_params` walks the declared parameters in order, takes states from the registry
 * and the rest from `inv.args`, and lets `reader_message` judge each value's JSON type. The first
 * fault ends the walk with a finished text, wrapped by `invalid_args_text` unless a required state
 * is absent, so the caller can pass it on as it is.
 */
#include "framework/arg_reader.hpp"

#include <cmath>
#include <limits>

namespace qlm::fw {
namespace {

constexpr std::string_view kGrave = "`";

// Words the value that was found, scalars quoted in full: 5 given for a text key ends up as
// "invalid type: integer `5`, expected a string".
std::string unexpected(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
      return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned:
      return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float:
      return "floating point `" + v.dump() + "`";
    case Json::value_t::string:
      return "string " + v.dump();
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

// Records and states would reach the default, but `reader_message` accepts both without asking for
// a name.
std::string_view expected_name(ParamType type) {
  switch (type) {
    case ParamType::text:
      return "a string";
    case ParamType::flag:
      return "a boolean";
    case ParamType::u32:
      return "u32";
    case ParamType::number:
      return "f64";
    default:
      return "a value";
  }
}

}  // namespace

std::string missing_key_text(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view message) {
  return "invalid args " + std::string(kGrave) + std::string(key) + std::string(kGrave) + " for command " +
         std::string(kGrave) + std::string(command) + std::string(kGrave) + ": " + std::string(message);
}

std::string state_not_managed_text(std::string_view command, std::string_view param_name) {
  return "state not managed for field `" + std::string(param_name) + "` on command `" + std::string(command) +
         "`. You must call `.manage()` before using this command";
}

std::string reader_message(const Json& v, ParamType type) {
  auto invalid_type = [&] {
    return "invalid type: " + unexpected(v) + ", expected " + std::string(expected_name(type));
  };
  switch (type) {
    case ParamType::text:
      return v.is_string() ? "" : invalid_type();
    case ParamType::flag:
      return v.is_boolean() ? "" : invalid_type();
    case ParamType::number:
      return v.is_number() ? "" : invalid_type();
    case ParamType::record:
      return "";
    case ParamType::u32:
      // The parser stores a non-negative integer as unsigned, so 4294967295 passes here and
      // 4294967296 is an invalid value, not an invalid type.
      if (v.is_number_unsigned()) {
        return v.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max()
                   ? ""
                   : "invalid value: " + unexpected(v) + ", expected u32";
      }
      // A signed integer here is negative, or "-0", which is 0.
      if (v.is_number_integer())
        return v.get<std::int64_t>() == 0 ? "" : "invalid value: " + unexpected(v) + ", expected u32";
      // Floats land here even when whole: 1.0 is an invalid type for u32.
      return invalid_type();
    case ParamType::state:
      return "";
  }
  return "";
}

[[nodiscard]] std::expected<ReadParams, std::string> read_params(const CommandDecl& decl,
                                                                 const Invocation& inv,
                                                                 const StateRegistry& states) {
  ReadParams out;
  // Both lists get one slot per parameter, so index i means the same parameter in the declaration,
  // the values and the states; the slot of the other kind stays null.
  out.values.resize(decl.params.size());
  out.states.resize(decl.params.size());
  for (std::size_t i = 0; i < decl.params.size(); ++i) {
    const Param& p = decl.params[i];
    if (p.type == ParamType::state) {
      auto s = states.get_erased(p.state_type);
      if (!s && p.optional) continue;
      if (!s) return std::unexpected(state_not_managed_text(decl.name, p.key));
      out.states[i] = std::move(s);
      continue;
    }
    // Tested after the state branch, so a command that takes only states still accepts raw bytes,
    // while even an optional argument key fails.
    if (inv.bytes_payload) {
      return std::unexpected(invalid_args_text(decl.name, p.key,
                                               "command " + std::string(decl.name) +
                                                   " expected a value for key " + std::string(p.key) +
                                                   " but the IPC call used a bytes payload"));
    }
    const std::string key(p.key);
    auto it = inv.args.is_object() ? inv.args.find(key) : inv.args.end();
    const bool absent = it == inv.args.end() || it->is_null();
    if (absent) {
      if (p.optional) continue;  // a missing key and null both read as none
      if (it == inv.args.end()) {
        return std::unexpected(invalid_args_text(decl.name, p.key, missing_key_text(decl.name, p.key)));
      }
      // An explicit null is a legal record and is stored as null below; for the other types it
      // gives a message such as "invalid type: null, expected a boolean".
      if (p.type != ParamType::record) {
        return std::unexpected(invalid_args_text(decl.name, p.key, reader_message(*it, p.type)));
      }
    }
    if (auto msg = reader_message(*it, p.type); !msg.empty()) {
      return std::unexpected(invalid_args_text(decl.name, p.key, msg));
    }
    out.values[i] = *it;
  }
  return out;
}

}  // namespace qlm::fw
