/*
 * Checks the service addresses and the optional CA bundle as they are built in, and then with
 * environment variables laid over them. The second case calls service_settings twice in one
 * process, before and after the variables are emptied, so it also requires the environment to be
 * looked up on each call and not remembered.
 */
#include "platform/settings/service_settings.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qlm::platform {
namespace {

TEST(ServiceSettings, BuiltInAddressesAreHttpsOrigins) {
  const auto settings = builtin_service_settings();
  for (const auto& url : {settings.account_url, settings.pay_url, settings.content_url, settings.module_url,
                          settings.web_url}) {
    EXPECT_TRUE(url.starts_with("https://")) << url;
    EXPECT_FALSE(url.ends_with("/")) << url;
  }
  EXPECT_EQ(settings.account_url.size(), 23u);
  EXPECT_FALSE(settings.ca_bundle);
}

TEST(ServiceSettings, DevBuildsTakeOneVariablePerSetting) {
  ASSERT_TRUE(service_overrides_enabled()) << "tests build with QLM_DEV_OVERRIDES";
  ::setenv("QLM_ACCOUNT_URL", "http://127.0.0.1:5001", 1);
  ::setenv("QLM_PAY_URL", "http://127.0.0.1:5002", 1);
  ::setenv("QLM_CONTENT_URL", "http://127.0.0.1:5003", 1);
  ::setenv("QLM_MODULE_URL", "http://127.0.0.1:5004", 1);
  ::setenv("QLM_WEB_URL", "http://127.0.0.1:5005", 1);
  ::setenv("QLM_CA_BUNDLE", "/tmp/ca.pem", 1);
  const auto settings = service_settings();
  // Each address has its own port, 5001 to 5005, so a setting that read another's variable would
  // fail its comparison.
  EXPECT_EQ(settings.account_url, "http://127.0.0.1:5001");
  EXPECT_EQ(settings.pay_url, "http://127.0.0.1:5002");
  EXPECT_EQ(settings.content_url, "http://127.0.0.1:5003");
  EXPECT_EQ(settings.module_url, "http://127.0.0.1:5004");
  EXPECT_EQ(settings.web_url, "http://127.0.0.1:5005");
  EXPECT_EQ(settings.ca_bundle, "/tmp/ca.pem");
  for (const char* name : {"QLM_ACCOUNT_URL", "QLM_PAY_URL", "QLM_CONTENT_URL", "QLM_MODULE_URL",
                           "QLM_WEB_URL", "QLM_CA_BUNDLE"}) {
    ::setenv(name, "", 1);  // empty counts as unset
  }
  const auto defaults = service_settings();
  EXPECT_EQ(defaults.account_url, builtin_service_settings().account_url);
  EXPECT_FALSE(defaults.ca_bundle);
}

}  // namespace
}  // namespace qlm::platform
