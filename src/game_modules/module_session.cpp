#include "game_modules/module_session.hpp"

#include <limits>

#include "game_modules/account_ticket_issuer.hpp"
#include "game_modules/session_exchange.hpp"

namespace qlm::game_modules {
namespace {

constexpr std::string_view kSocialSuffix = "/social";

}  // namespace

std::optional<std::string> module_root_of(std::string_view session_base) {
  if (session_base.size() <= kSocialSuffix.size() || !session_base.ends_with(kSocialSuffix))
    return std::nullopt;
  return std::string(session_base.substr(0, session_base.size() - kSocialSuffix.size()));
}

ModuleSession::ModuleSession(std::shared_ptr<ModuleTicketIssuer> issuer, ClockFn clock)
    : issuer_(std::move(issuer)), clock_(std::move(clock)) {}

ModuleResult<std::string> ModuleSession::bind_locked() {
  auto id = issuer_->module_session_account_id();
  if (!id) {
    const bool had_tokens = tokens_.has_value();
    const bool any = had_tokens || account_.has_value();
    tokens_.reset();
    if (!had_tokens) account_.reset();
    if (any) ++generation_;
    failures_ = 0;
    retry_after_.reset();
    last_reexchange_.reset();
    return module_failure(module_code::session_unavailable);
  }
  if (!account_ || *account_ != *id) {
    tokens_.reset();
    account_ = *id;
    ++generation_;
    failures_ = 0;
    retry_after_.reset();
    last_reexchange_.reset();
  }
  return std::move(*id);
}

std::chrono::seconds ModuleSession::next_backoff_locked() const {
  return failures_ == 0 ? first_backoff : later_backoff;
}

void ModuleSession::count_failure_locked() {
  if (failures_ != std::numeric_limits<std::uint32_t>::max()) ++failures_;
}

ModuleResult<void> ModuleSession::exchange_locked(const std::string& root, std::string_view game_id) {
  const auto now = clock_();
  if (retry_after_ && now < *retry_after_) return module_failure(module_code::session_unavailable);
  if (issuer_->module_consent_outdated()) return module_failure(module_code::consent_outdated, 403);
  auto failed = [&](ModuleError error) -> ModuleResult<void> {
    if (error.code == module_code::consent_outdated) return std::unexpected(std::move(error));
    const auto wait = next_backoff_locked();
    count_failure_locked();
    retry_after_ = now + wait;
    return std::unexpected(std::move(error));
  };
  auto ticket = issuer_->issue_module_ticket(game_id);
  if (!ticket) return failed(std::move(ticket.error()));
  nlohmann::json body = nlohmann::json::object();
  body["device_id"] = ticket->device_id;
  body["launch_ticket"] = std::string(ticket->ticket.reveal());
  ticket->ticket.clear();
  auto pair = post_module_session(root + "/qlm/session", std::move(body));
  if (!pair) return failed(std::move(pair.error()));
  tokens_ =
      Tokens{std::move(pair->access_token), std::move(pair->refresh_token), std::move(ticket->device_id)};
  ++generation_;
  last_reexchange_.reset();
  failures_ = 0;
  retry_after_.reset();
  return {};
}

std::unexpected<ModuleError> ModuleSession::backoff_locked() {
  const auto wait = next_backoff_locked();
  drop_tokens_locked();
  last_reexchange_.reset();
  count_failure_locked();
  retry_after_ = clock_() + wait;
  ++generation_;
  return module_failure(module_code::session_unavailable);
}

std::optional<ModuleCredential> ModuleSession::copy_locked(const std::string& account_id) const {
  if (!tokens_) return std::nullopt;
  return ModuleCredential{tokens_->access_token, account_id, generation_};
}

bool ModuleSession::is_current_locked(const ModuleCredential& credential) const {
  return tokens_ && tokens_->access_token == credential.access_token &&
         generation_ == credential.generation && account_ && *account_ == credential.account_id;
}

ModuleResult<ModuleCredential> ModuleSession::reexchange_locked(const std::string& root,
                                                                std::string_view game_id,
                                                                const std::string& account_id) {
  drop_tokens_locked();
  auto exchanged = exchange_locked(root, game_id);
  if (!exchanged) {
    ++generation_;
    return std::unexpected(std::move(exchanged.error()));
  }
  last_reexchange_ = clock_();
  auto credential = copy_locked(account_id);
  if (!credential) return module_failure(module_code::session_unavailable);
  return std::move(*credential);
}

ModuleResult<ModuleCredential> ModuleSession::obtain_module_credential(std::string_view session_base,
                                                                       std::string_view game_id) {
  const auto root = module_root_of(session_base);
  if (!root) return module_failure(module_code::not_configured);
  std::lock_guard lock(mutex_);
  auto id = bind_locked();
  if (!id) return std::unexpected(std::move(id.error()));
  if (!tokens_) {
    auto exchanged = exchange_locked(*root, game_id);
    if (!exchanged) return std::unexpected(std::move(exchanged.error()));
  }
  auto credential = copy_locked(*id);
  if (!credential) return module_failure(module_code::session_unavailable);
  return std::move(*credential);
}

ModuleResult<ModuleCredential> ModuleSession::replace(std::string_view session_base, std::string_view game_id,
                                                      const ModuleCredential& rejected, Forced forced) {
  const auto root = module_root_of(session_base);
  if (!root) return module_failure(module_code::not_configured);
  std::lock_guard lock(mutex_);
  auto id = bind_locked();
  if (!id) return std::unexpected(std::move(id.error()));
  if (!tokens_) return module_failure(module_code::session_unavailable);
  if (!is_current_locked(rejected)) return *copy_locked(*id);  // another caller replaced it already
  if (last_reexchange_ && clock_() - *last_reexchange_ < reexchange_spacing) return backoff_locked();
  if (forced == Forced::renew) {
    nlohmann::json body = nlohmann::json::object();
    body["deviceId"] = tokens_->device_id;
    body["refreshToken"] = std::string(tokens_->refresh_token.reveal());
    auto pair = post_module_session(*root + "/auth/refresh", std::move(body));
    if (pair) {
      tokens_->access_token = std::move(pair->access_token);
      tokens_->refresh_token = std::move(pair->refresh_token);
      return *copy_locked(*id);
    }
    if (pair.error().code == module_code::server_unavailable) return std::unexpected(std::move(pair.error()));
  }
  return reexchange_locked(*root, game_id, *id);
}

ModuleResult<ModuleCredential> ModuleSession::renew_module_credential(std::string_view session_base,
                                                                      std::string_view game_id,
                                                                      const ModuleCredential& rejected) {
  return replace(session_base, game_id, rejected, Forced::renew);
}

ModuleResult<ModuleCredential> ModuleSession::reissue_module_credential(std::string_view session_base,
                                                                        std::string_view game_id,
                                                                        const ModuleCredential& rejected) {
  return replace(session_base, game_id, rejected, Forced::reissue);
}

std::optional<ModuleBinding> ModuleSession::current_module_credential() {
  std::lock_guard lock(mutex_);
  auto id = bind_locked();
  if (!id) return std::nullopt;
  return ModuleBinding{std::move(*id), generation_};
}

void ModuleSession::reset() {
  std::lock_guard lock(mutex_);
  const bool had_tokens = tokens_.has_value();
  const bool any = had_tokens || account_.has_value();
  tokens_.reset();
  if (!had_tokens) account_.reset();
  if (any) ++generation_;
  failures_ = 0;
  retry_after_.reset();
  last_reexchange_.reset();
  last_manual_retry_.reset();
}

void ModuleSession::retry() {
  std::lock_guard lock(mutex_);
  const auto now = clock_();
  if (last_manual_retry_ && now - *last_manual_retry_ < std::chrono::seconds(2)) return;
  last_manual_retry_ = now;
  failures_ = 0;
  retry_after_.reset();
}

void ModuleSession::clear_backoff() {
  std::lock_guard lock(mutex_);
  failures_ = 0;
  retry_after_.reset();
}

std::shared_ptr<ModuleSession> new_module_session(std::shared_ptr<qlmid::QlmId> account) {
  return std::make_shared<ModuleSession>(std::make_shared<AccountTicketIssuer>(std::move(account)));
}

void reset_module_session(ModuleSession& session) { session.reset(); }
void retry_module_session(ModuleSession& session) { session.retry(); }

}  // namespace qlm::game_modules
