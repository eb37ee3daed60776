#include "qlmid/legal_documents.hpp"

#include <algorithm>

#include "platform/settings/service_settings.hpp"
#include "platform/url.hpp"
#include "qlmid/account_client.hpp"
#include "qlmid/reply_codec.hpp"

namespace qlm::qlmid {

namespace {

struct ConsentAcceptResponse {
  std::vector<std::string> restrictions;
};

}  // namespace
}  // namespace qlm::qlmid

template <>
struct qlm::app::RecordForm<qlm::qlmid::ConsentAcceptResponse> {
  static constexpr std::string_view name = "ConsentAcceptResponse";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::exact;
  static constexpr auto fields =
      std::tuple{defaulted("restrictions", &qlm::qlmid::ConsentAcceptResponse::restrictions)};
};

namespace qlm::qlmid {

namespace {

// The host of the network's web site: the account service's own host lies under it.
std::string web_domain() {
  const auto web = platform::parse_url(platform::service_settings().web_url);
  return web ? web->host : std::string();
}

}  // namespace

bool is_legal_document_address(std::string_view address, bool local_service) {
  const auto url = platform::parse_url(address);
  if (!url || url->scheme != "https" || !url->username.empty() || !url->password.empty()) return false;
  if (local_service) return !url->host.empty();
  const std::string domain = web_domain();
  return !domain.empty() && (url->host == domain || url->host.ends_with("." + domain));
}

bool is_restriction_code(std::string_view code) noexcept {
  return !code.empty() && code.size() <= 64 && std::ranges::all_of(code, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

AccountResult<LegalDocuments> AccountClient::fetch_legal_documents(
    const std::optional<std::string>& accept_language) {
  auto sent = transport_->send(
      with_accept_language(new_account_request(AccountMethod::Get, "/v1/legal/documents"), accept_language));
  if (!sent) return std::unexpected(sent.error());
  auto documents = decode_reply<LegalDocuments>(*sent);
  if (!documents) return std::unexpected(documents.error());
  if (!is_legal_document_address(documents->terms.url, local_service_) ||
      !is_legal_document_address(documents->privacy.url, local_service_)) {
    return std::unexpected(bad_response_error());
  }
  return documents;
}

AccountResult<AccountView> AccountClient::accept_consents(const ConsentInput& consent,
                                                          const std::optional<std::string>& accept_language) {
  nlohmann::json body = {{"terms_version", consent.terms_version},
                         {"privacy_version", consent.privacy_version},
                         {"age_confirmed", true}};
  auto sent = send_authorized(with_accept_language(
      with_body(new_account_request(AccountMethod::Post, "/v1/me/consents"), std::move(body)),
      accept_language));
  if (!sent) return std::unexpected(sent.error());
  auto reply = decode_reply<ConsentAcceptResponse>(*sent);
  if (!reply) return std::unexpected(reply.error());
  std::erase_if(reply->restrictions, [](const std::string& code) { return !is_restriction_code(code); });
  std::lock_guard lock(session_lock_);
  session_.restrictions = std::move(reply->restrictions);
  if (!session_.account) return std::unexpected(account_error_from_message(client_code::no_session));
  return view_locked();
}

}  // namespace qlm::qlmid
