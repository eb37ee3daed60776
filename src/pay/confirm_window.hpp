#pragma once
// The spend-confirmation window: built by the core for one prompt, the page given a frozen copy
// of it, the main window disabled meanwhile, and every doubt about the window a decline.
#include <expected>
#include <string>
#include <string_view>

#include "framework/app.hpp"
#include "pay/spend_confirm.hpp"
#include "pay/spend_confirm_broker.hpp"

namespace qlm::pay {

inline constexpr std::string_view kConfirmLabel = "confirm";
inline constexpr int kConfirmWidth = 460;
inline constexpr int kConfirmHeight = 470;
inline constexpr unsigned kConfirmDwellMs = 1800;

// Shows the prompt in the window `confirm` and waits for the answer; CORE_REALM_PROMPT_BUSY for
// every failure before the window stands.
[[nodiscard]] std::expected<bool, app::CodedError> spend_confirm_broker(fw::App& app,
                                                                        const SpendPrompt& prompt);

// The confirmer of the spend bodies.
class WindowSpendConfirmer final : public SpendConfirmer {
 public:
  explicit WindowSpendConfirmer(fw::App& app) : app_(app) {}
  [[nodiscard]] std::expected<bool, app::CodedError> confirm_spend(const SpendPrompt& prompt) override {
    return spend_confirm_broker(app_, prompt);
  }

 private:
  fw::App& app_;
};

// The application's own origin: "qlm://localhost", or http/https on the reserved local host
// without a port.
bool is_app_origin_url(std::string_view url);
// The confirmation page itself, without a query.
bool confirm_navigation_allowed(std::string_view url);

// The init script that defines the page's frozen payload object.
std::string confirm_init_script(const std::string& payload_json);

}  // namespace qlm::pay
