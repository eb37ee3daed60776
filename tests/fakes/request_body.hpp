#pragma once
// Small readers of the JSON the account fakes receive, and their refusal replies.
#include <nlohmann/json.hpp>
#include <string>

#include "fakes/fake_service.hpp"

namespace qlm::fakes {

// {"code": CODE} with the status.
inline FakeReply refusal(int status, const std::string& code) {
  return FakeReply::json(status, nlohmann::json{{"code", code}}.dump());
}

// The request's body when it is a JSON object, else an empty object.
inline nlohmann::json object_body(const RecordedRequest& request) {
  auto parsed = nlohmann::json::parse(request.body, nullptr, false);
  return parsed.is_object() ? parsed : nlohmann::json::object();
}

// A text member of a body, or the empty text.
inline std::string text_of(const nlohmann::json& body, const char* key) {
  auto found = body.find(key);
  return found != body.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace qlm::fakes
