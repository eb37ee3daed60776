#include "qlmid/account_request.hpp"

#include "qlmid/wipe.hpp"

namespace qlm::qlmid {

AccountRequest new_account_request(AccountMethod method, std::string path) {
  AccountRequest request;
  request.method = method;
  request.path = std::move(path);
  return request;
}

AccountRequest with_body(AccountRequest request, nlohmann::json value) {
  request.body = std::move(value);  // what it held is wiped
  return request;
}

AccountRequest with_accept_language(AccountRequest request, std::optional<std::string> language) {
  request.language = std::move(language);
  return request;
}

}  // namespace qlm::qlmid
