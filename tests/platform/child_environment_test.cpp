#include "platform/child_environment.hpp"

#include <gtest/gtest.h>

namespace qlm::platform {
namespace {

// What a started program (the starter, the installer) inherits: everything but the launcher's
// own variables, whose prefixes are compared without letter case, sorted by name.
TEST(ChildEnvironment, TheLaunchersOwnVariablesStayWithIt) {
  const std::vector<std::string> launcher{
      "PATH=/usr/bin",
      "QLM_CA_BUNDLE=/tmp/ca.pem",
      "qlm_secret=1",
      "Ashveil_Backend_Url=x",
      "WEBVIEW2_ADDITIONAL=1",
      "webkit_disable_sandbox_this_is_dangerous=1",
      "WEBKIT_FORCE=1",
      "HOME=/home/p",
      "QLMX=kept",
      "=no name",
      "no value at all",
      "LANG=pt_BR.UTF-8",
  };
  EXPECT_EQ(child_environment(launcher),
            (std::vector<std::string>{"HOME=/home/p", "LANG=pt_BR.UTF-8", "PATH=/usr/bin", "QLMX=kept"}));
  for (const char* name : {"QLM_WEBVIEW", "Qlm_x", "ASHVEIL_", "webview2_x", "WebKit_Inspector"})
    EXPECT_TRUE(is_launcher_variable(name)) << name;
  for (const char* name : {"QLMX", "PATH", "WEBKITX", "XQLM_"})
    EXPECT_FALSE(is_launcher_variable(name)) << name;
}

}  // namespace
}  // namespace qlm::platform
