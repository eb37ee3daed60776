#pragma once
// The handler of the private scheme `qlmcard`: the card page's four files, to the card window
// only, with their security headers.
#include <string>

#include "framework/app.hpp"
#include "platform/settings/card_provider_settings.hpp"

namespace qlm::pay {

inline constexpr std::string_view kCardScheme = "qlmcard";

// The page's Content-Security-Policy from the provider's addresses.
std::string card_page_policy(const platform::CardProviderSettings& provider);

// The answer to one request of a web view (its label, method and path without query).
fw::SchemeResponse card_page_response(const fw::SchemeRequest& request);
fw::SchemeResponse serve_card_page(fw::App& app, const fw::SchemeRequest& request);

}  // namespace qlm::pay
