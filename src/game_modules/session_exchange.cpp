#include "game_modules/session_exchange.hpp"

#include <algorithm>
#include <string>

#include "game_modules/module_http.hpp"
#include "platform/json_read.hpp"

namespace qlm::game_modules {
namespace {

SharedModuleClient& exchange_client() {
  static SharedModuleClient client({std::chrono::seconds(5), std::chrono::seconds(15), kSessionReplyLimit});
  return client;
}

// The reply's text and parsed value, both wiped when the read ends.
struct WipedReply {
  std::string body;
  nlohmann::json value;
  ~WipedReply() {
    wipe_json_value(value);
    platform::wipe_string(body);
  }
};

bool names_ineligible(const nlohmann::json& refusal) {
  if (!refusal.is_object()) return false;
  const auto error = refusal.find("error");
  if (error == refusal.end() || !error->is_object()) return false;
  const auto code = error->find("code");
  return code != error->end() && code->is_string() &&
         code->get_ref<const std::string&>() == "QLM_ACCOUNT_INELIGIBLE";
}

const std::string* token_member(const nlohmann::json& reply, const char* name) {
  const auto found = reply.find(name);
  if (found == reply.end() || !found->is_string()) return nullptr;
  const auto& text = found->get_ref<const std::string&>();
  return is_module_token(text) ? &text : nullptr;
}

}  // namespace

bool is_module_token(std::string_view text) noexcept {
  return text.size() >= 16 && text.size() <= 4096 &&
         std::ranges::all_of(text, [](char c) { return c >= 33 && c <= 126; });
}

void wipe_json_value(nlohmann::json& value) noexcept {
  if (value.is_string()) {
    platform::wipe_string(value.get_ref<std::string&>());
  } else if (value.is_array() || value.is_object()) {
    for (auto& item : value) wipe_json_value(item);
  }
}

[[nodiscard]] ModuleResult<ModuleTokenPair> post_module_session(std::string_view url, nlohmann::json body) {
  auto client = exchange_client().get();
  if (!client) {
    wipe_json_value(body);
    return module_failure(module_code::server_unavailable);
  }
  std::string text = body.dump();
  platform::HttpRequest request;
  request.method = platform::HttpMethod::Post;
  request.url = std::string(url);
  request.headers.push_back({"Content-Type", "application/json"});
  request.body = text;
  auto sent = (*client)->send(request);
  platform::wipe_string(text);
  wipe_json_value(body);
  if (!sent) {
    if (sent.error().kind == platform::HttpFailureKind::BodyTooLarge && sent.error().status != 0) {
      return module_failure(module_code::invalid_response, status_u16(sent.error().status));
    }
    return module_failure(module_code::server_unavailable);
  }
  WipedReply reply;
  reply.body = std::move(sent->body);
  const auto status = status_u16(sent->status);
  reply.value = platform::read_json(reply.body).value_or(nlohmann::json(nlohmann::json::value_t::discarded));
  if (status < 200 || status > 299) {
    if (!reply.value.is_discarded() && names_ineligible(reply.value)) {
      return module_failure(module_code::account_ineligible, status);
    }
    if (status == 429 || status >= 500) return module_failure(module_code::server_unavailable, status);
    return module_failure(module_code::session_unavailable, status);
  }
  if (reply.value.is_discarded() || !reply.value.is_object())
    return module_failure(module_code::invalid_response, status);
  const auto* access = token_member(reply.value, "accessToken");
  const auto* refresh = token_member(reply.value, "refreshToken");
  if (!access || !refresh) return module_failure(module_code::invalid_response, status);
  return ModuleTokenPair{platform::SecretText(*access), platform::SecretText(*refresh)};
}

}  // namespace qlm::game_modules
