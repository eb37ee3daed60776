#include "qlmid/account_request.hpp"

#include "qlmid/wipe.hpp"

namespace qlm::qlmid {

AccountRequest& AccountRequest::operator=(const AccountRequest& other) {
  if (this != &other) {
    if (body) {
      wipe_json_value(*body);
    }
    path = other.path;
    method = other.method;
    bearer = other.bearer;
    language = other.language;
    body = other.body;
  }
  return *this;
}

AccountRequest& AccountRequest::operator=(AccountRequest&& other) noexcept {
  if (this != &other) {
    if (body) {
      wipe_json_value(*body);
    }
    path = std::move(other.path);
    method = other.method;
    bearer = std::move(other.bearer);
    language = std::move(other.language);
    body = std::move(other.body);
  }
  return *this;
}

AccountRequest::~AccountRequest() {
  if (body) {
    wipe_json_value(*body);
  }
  bearer.reset();
}

AccountRequest new_account_request(AccountMethod method, std::string path) {
  AccountRequest request;
  request.method = method;
  request.path = std::move(path);
  return request;
}

AccountRequest with_body(AccountRequest request, nlohmann::json value) {
  if (request.body) {
    wipe_json_value(*request.body);
  }
  request.body = std::move(value);
  return request;
}

AccountRequest with_accept_language(AccountRequest request, std::optional<std::string> language) {
  request.language = std::move(language);
  return request;
}

}  // namespace qlm::qlmid
