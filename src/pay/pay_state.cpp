/*
 * Builds the shared payment state from the settings and clears its account-bound parts on reset.
 * If the HTTP transport cannot be built, the state gets one that refuses each send, so
 * construction still succeeds and the failure shows up per request. The card mode is derived once
 * from the key's prefix and stays fixed for the life of the state. A small helper splits text at
 * its first blank line.
 */
#include "pay/pay_state.hpp"

#include "platform/settings/card_provider_settings.hpp"
#include "platform/settings/service_settings.hpp"
#include "text/unicode_space.hpp"

namespace qlm::pay {
namespace {

constexpr std::string_view kTestPrefix = "TEST-";
constexpr std::string_view kLivePrefix = "APP_USR-";

bool is_lower_uuid_groups(std::string_view t) noexcept {
  if (t.size() != 36) return false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (t[i] != '-') return false;
    } else if (!((t[i] >= '0' && t[i] <= '9') || (t[i] >= 'a' && t[i] <= 'f'))) {
      return false;
    }
  }
  return true;
}

}  // namespace

PayState::PayState(std::shared_ptr<PayTransport> transport, std::shared_ptr<PayAccountBridge> account_bridge,
                   std::optional<std::string> mode)
    : client(std::move(transport), std::move(account_bridge)), card_mode(std::move(mode)) {}

bool is_card_public_key(std::string_view key) noexcept {
  // The whole remainder must be the UUID, so a live key has 8 + 36 = 44 characters and a test key
  // 5 + 36 = 41.
  if (key.starts_with(kLivePrefix)) return is_lower_uuid_groups(key.substr(kLivePrefix.size()));
  if (key.starts_with(kTestPrefix)) return is_lower_uuid_groups(key.substr(kTestPrefix.size()));
  return false;
}

std::optional<std::string> card_mode_of_key(std::string_view key) {
  if (!is_card_public_key(key)) return std::nullopt;
  // The key has passed the check, so a prefix that is not live must be the test one.
  return std::string(key.starts_with(kLivePrefix) ? "mp_live" : "mp_test");
}

PayClientOptions pay_client_options_from_settings() {
  const auto services = platform::service_settings();
  return PayClientOptions{services.pay_url, services.ca_bundle,
                          platform::card_provider_settings().public_key};
}

std::shared_ptr<PayState> new_pay_client(std::shared_ptr<PayAccountBridge> account_bridge,
                                         const PayClientOptions& options) {
  std::shared_ptr<PayTransport> transport;
  if (auto built = build_pay_agent(options.base_url, options.ca_bundle))
    transport = std::move(*built);
  else
    transport = std::make_shared<UnavailablePayTransport>();
  return std::make_shared<PayState>(std::move(transport), std::move(account_bridge),
                                    card_mode_of_key(options.card_public_key));
}

// Takes the cache's lock itself. The mutex is not recursive, so a caller must not already hold it.
void clear_usdt_deposits_cache(PayState& state) {
  std::lock_guard lock(state.usdt_deposits_cache.lock);
  state.usdt_deposits_cache.value.reset();
}

// The locks are taken one after another, never together, so this sets no lock order. The package
// cache is left as it is.
void reset_pay_state(PayState& state) {
  state.client.clear_pay_token_cache();
  {
    std::lock_guard lock(state.payment_status_cache.lock);
    state.payment_status_cache.entries.clear();
  }
  clear_usdt_deposits_cache(state);
}

// Only the first blank line splits: "A\n\nB\n\nC" gives "A" and "B\n\nC". Without one, the second
// text is empty.
std::pair<std::string, std::string> split_at_blank_line(std::string_view text) {
  const auto cut = text.find("\n\n");
  if (cut == std::string_view::npos) return {std::string(text::trim_unicode_space(text)), std::string()};
  return {std::string(text::trim_unicode_space(text.substr(0, cut))),
          std::string(text::trim_unicode_space(text.substr(cut + 2)))};
}

}  // namespace qlm::pay
