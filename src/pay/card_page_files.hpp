#pragma once
// The card page's files as the program carries them (src/pay/card_page/ and the interface's
// design tokens, built in). The page and its script name the provider's addresses as the
// placeholders __QLM_SDK_SCRIPT__ and __QLM_CHALLENGE_ORIGIN__.
#include <string_view>

namespace qlm::pay {

extern const std::string_view kCardHtmlSource;
extern const std::string_view kCardJsSource;
extern const std::string_view kCardCss;
extern const std::string_view kCardTokensCss;

}  // namespace qlm::pay
