// Windows' own form of a path that is not valid text: UTF-16 with an unpaired surrogate, which the
// answer carries as U+FFFD.
#include "commands/app_commands_app.hpp"

#include <gtest/gtest.h>
#include <windows.h>

namespace qlm {
namespace {

using testing::AppCommandsTest;

TEST_F(AppCommandsTest, AFolderNameWithAnUnpairedSurrogateIsAnsweredLossily) {
  env_.set("LOCALAPPDATA", "");  // restored afterwards
  const std::wstring folder = (dir_.path() / L"bad\xD800name").wstring();
  ASSERT_TRUE(SetEnvironmentVariableW(L"LOCALAPPDATA", folder.c_str()));
  auto h = host();
  auto [status, paths] = h->call("native_get_log_paths");
  ASSERT_EQ(status, 200) << paths;
  EXPECT_NE(paths["sessionsRoot"].get<std::string>().find("bad\xEF\xBF\xBDname"), std::string::npos) << paths;
}

}  // namespace
}  // namespace qlm
