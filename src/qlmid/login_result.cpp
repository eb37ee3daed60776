#include "qlmid/login_result.hpp"

#include <algorithm>

#include "qlmid/account_client.hpp"
#include "qlmid/reply_codec.hpp"
#include "qlmid/token_shape.hpp"

template <>
struct qlm::app::RecordForm<qlm::qlmid::MfaChallenge> {
  using M = qlm::qlmid::MfaChallenge;
  static constexpr std::string_view name = "MfaChallenge";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::refused;
  static constexpr auto fields =
      std::tuple{field("mfa_token", &M::mfa_token), defaulted("methods", &M::methods),
                 field("expires_in", &M::expires_in)};
};

namespace qlm::qlmid {

namespace {

// Far beyond any real challenge, far below what the clock can add without overflowing.
constexpr std::uint64_t max_challenge_seconds = 100ULL * 365 * 24 * 3600;

std::optional<LoginResult> read_login_result(const app::JsonNode& tree) {
  if (tree.kind != app::JsonNode::Kind::object) return std::nullopt;
  const app::JsonNode* type = nullptr;
  for (const auto& [key, value] : tree.members) {
    if (key != "type") continue;
    if (type != nullptr) return std::nullopt;
    type = &value;
  }
  if (type == nullptr || type->kind != app::JsonNode::Kind::string) return std::nullopt;
  if (type->text == "session") {
    auto session = app::decode_json_tree<SessionResponse>(tree);
    if (!session) return std::nullopt;
    return LoginResult(std::move(*session));
  }
  if (type->text == "mfa_required") {
    auto challenge = app::decode_json_tree<MfaChallenge>(tree);
    if (!challenge) return std::nullopt;
    return LoginResult(std::move(*challenge));
  }
  return std::nullopt;
}

}  // namespace

[[nodiscard]] AccountResult<LoginResult> decode_login_result(const AccountResponse& response) {
  if (response.status < 200 || response.status > 299) {
    return std::unexpected(map_account_error_response(response));
  }
  auto tree = app::parse_json_tree(response.body, app::JsonTreeLimits{reply_json_depth});
  if (!tree) return std::unexpected(bad_response_error());
  auto result = read_login_result(*tree);
  wipe_json_tree(*tree);
  if (!result) return std::unexpected(bad_response_error());
  return std::move(*result);
}

std::vector<std::string> known_mfa_methods(const std::vector<std::string>& methods) {
  std::vector<std::string> kept;
  std::ranges::copy_if(methods, std::back_inserter(kept),
                       [](const std::string& m) { return m == "totp" || m == "recovery_code"; });
  return kept;
}

nlohmann::ordered_json account_view_json(const AccountView& view) {
  return *app::to_json_value(view);  // texts, flags and lists of texts: nothing that cannot be written
}

nlohmann::ordered_json auth_result_json(const AuthResultView& result) {
  nlohmann::ordered_json out;
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, AuthResultView::Session>) {
          out["type"] = "session";
          out["session"] = account_view_json(v.view);
        } else if constexpr (std::is_same_v<V, AuthResultView::MfaRequired>) {
          out["type"] = "mfaRequired";
          out["methods"] = v.methods;
        } else if constexpr (std::is_same_v<V, AuthResultView::LinkConfirmationRequired>) {
          out["type"] = "linkConfirmationRequired";
          out["provider"] = v.provider;
          out["methods"] = v.methods;
          out["mfaRequired"] = v.mfa_required;
          out["emailMasked"] = v.email_masked ? nlohmann::ordered_json(*v.email_masked) : nullptr;
          out["expiresIn"] = v.expires_in;
        } else {
          out["type"] = "verificationPending";
        }
      },
      result.value);
  return out;
}

MonotonicClock::time_point deadline_after(std::uint64_t seconds) {
  return MonotonicClock::now() + std::chrono::seconds(std::min(seconds, max_challenge_seconds));
}

AccountResult<AuthResultView> AccountClient::take_login_result(LoginResult result) {
  if (auto* session = std::get_if<SessionResponse>(&result)) {
    return signed_in(*session);
  }
  auto& challenge = std::get<MfaChallenge>(result);
  if (!is_prefixed_token(challenge.mfa_token.reveal(), token_prefix::mfa_challenge)) {
    return std::unexpected(bad_response_error());
  }
  auto methods = known_mfa_methods(challenge.methods);
  const auto deadline = deadline_after(challenge.expires_in);
  {
    std::lock_guard lock(session_lock_);
    session_.mfa_challenge = PendingMfaChallenge{std::move(challenge.mfa_token), deadline};
  }
  return AuthResultView{AuthResultView::MfaRequired{std::move(methods)}};
}

}  // namespace qlm::qlmid
