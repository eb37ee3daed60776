// Linux's own data folders: a path's bytes that are not UTF-8 are answered lossily, and without
// LOCALAPPDATA, XDG_DATA_HOME or HOME there is no local data folder.
#include <gtest/gtest.h>

#include "commands/app_commands_app.hpp"

namespace qlm {
namespace {

using fw::Json;
using testing::AppCommandsTest;

TEST_F(AppCommandsTest, APathThatIsNotValidTextIsAnsweredLossily) {
  env_.set("LOCALAPPDATA", (dir_.path() / "bad\xFFname").string());
  auto h = host();
  auto [status, paths] = h->call("native_get_log_paths");
  ASSERT_EQ(status, 200);
  EXPECT_NE(paths["sessionsRoot"].get<std::string>().find("bad\xEF\xBF\xBDname"), std::string::npos);
}

TEST_F(AppCommandsTest, WithoutALocalDataFolderTheLogCommandsAnswerTheFolderCode) {
  env_.unset("LOCALAPPDATA");
  env_.set("XDG_DATA_HOME", "relative");
  env_.unset("HOME");
  auto h = host();
  EXPECT_EQ(h->call("native_get_log_paths").second, "CORE_LAUNCH_LOG_FOLDER");
  EXPECT_EQ(h->call("native_recent_sessions", R"({"accountId":"a"})").second, "CORE_LAUNCH_LOG_FOLDER");
}

}  // namespace
}  // namespace qlm
