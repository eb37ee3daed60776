#pragma once
// Reading account-service replies (and the client's own stored lists) with the program's record
// codec: one JSON value, nested less than 128 deep, the parsed copy wiped once read.
#include <optional>
#include <string_view>

#include "app/json_tree.hpp"
#include "app/record_codec.hpp"
#include "platform/credentials/secret_text.hpp"
#include "qlmid/account_error.hpp"
#include "qlmid/account_request.hpp"
#include "qlmid/error_mapping.hpp"
#include "qlmid/wipe.hpp"

namespace qlm::app {

// A secret arrives as a JSON string and is written back as one.
template <>
struct ValueForm<platform::SecretText> {
  using written_as = std::string;
  static bool read(const JsonNode& n, platform::SecretText& out, std::string& err) {
    if (n.kind != JsonNode::Kind::string) {
      err = "invalid type: " + describe_json_node(n) + ", expected a string";
      return false;
    }
    out = platform::SecretText(n.text);
    return true;
  }
  static nlohmann::ordered_json write(const platform::SecretText& text) { return std::string(text.reveal()); }
};

}  // namespace qlm::app

namespace qlm::qlmid {

// Arrays and objects nested 128 deep or more make a reply unreadable.
inline constexpr std::size_t reply_json_depth = 127;

// The value, or none when the text is not one value of T's shape. Strings of the parsed copy are
// wiped whatever the outcome, since replies carry tokens.
template <typename T>
std::optional<T> decode_reply_body(std::string_view body) {
  auto tree = app::parse_json_tree(body, app::JsonTreeLimits{reply_json_depth});
  if (!tree) return std::nullopt;
  auto value = app::decode_json_tree<T>(*tree);
  wipe_json_tree(*tree);
  if (!value) return std::nullopt;
  return std::move(*value);
}

// A reply with a status from 200 to 299 read as T ("CLIENT_BAD_RESPONSE" when it does not
// decode); any other status is the service error.
template <typename T>
[[nodiscard]] AccountResult<T> decode_reply(const AccountResponse& response) {
  if (response.status < 200 || response.status > 299) {
    return std::unexpected(map_account_error_response(response));
  }
  auto value = decode_reply_body<T>(response.body);
  if (!value) return std::unexpected(bad_response_error());
  return std::move(*value);
}

}  // namespace qlm::qlmid
