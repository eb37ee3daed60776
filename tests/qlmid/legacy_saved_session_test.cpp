#include "qlmid/legacy_saved_session.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "client_harness.hpp"
#include "qlmid/server_session_epochs.hpp"
#include "support/temp_folder.hpp"

namespace qlm::qlmid {
namespace {

namespace fs = std::filesystem;

struct LegacyFixture : ::testing::Test {
  test::TempFolder folder_;
  fs::path root;
  fs::path app_folder;
  std::shared_ptr<testing::FaultyCredentialStore> credentials =
      std::make_shared<testing::FaultyCredentialStore>();

  void SetUp() override {
    root = folder_.path();
    ::setenv("APPDATA", (root / "roaming").string().c_str(), 1);
    ::setenv("LOCALAPPDATA", (root / "local").string().c_str(), 1);
    app_folder = root / "roaming" / "com.quillmor.launcher";
    fs::create_directories(app_folder);
  }
  void TearDown() override {
    ::unsetenv("APPDATA");
    ::unsetenv("LOCALAPPDATA");
  }
  std::string log_text() {
    std::ifstream in(root / "local" / "QUILLMOR" / "Logs" / "launcher.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool has_entry(const std::string& user) {
    return credentials->inner->load(credential_service_name, user)->has_value();
  }
  void put_entry(const std::string& user) {
    ASSERT_TRUE(
        credentials->inner->save(credential_service_name, user, platform::SecretText(std::string_view("x"))));
  }
};

TEST_F(LegacyFixture, DeletesEntryAndFileOfTheServer) {
  put_entry("refresh-token:eu-1");
  put_entry("refresh-token");
  std::ofstream(app_folder / "session-eu-1.dpapi") << "old";
  std::ofstream(app_folder / "session.dpapi") << "old";
  ASSERT_TRUE(clear_server_saved_session(*credentials, "eu-1"));
  EXPECT_FALSE(has_entry("refresh-token:eu-1"));
  EXPECT_FALSE(fs::exists(app_folder / "session-eu-1.dpapi"));
  EXPECT_TRUE(has_entry("refresh-token"));  // the official server's stays
  ASSERT_TRUE(clear_server_saved_session(*credentials, std::nullopt));
  EXPECT_FALSE(has_entry("refresh-token"));
  EXPECT_FALSE(fs::exists(app_folder / "session.dpapi"));
  EXPECT_EQ(log_text(), "");
}

TEST_F(LegacyFixture, NothingThereSucceedsQuietly) {
  ASSERT_TRUE(clear_server_saved_session(*credentials, "na-2"));
  EXPECT_EQ(log_text(), "");
}

TEST_F(LegacyFixture, OnePartFailingIsLoggedButSucceeds) {
  fs::create_directories(app_folder / "session-eu-1.dpapi" / "held");  // cannot be removed as a file
  ASSERT_TRUE(clear_server_saved_session(*credentials, "eu-1"));
  EXPECT_NE(log_text().find("CORE_AUTH_CREDENTIAL_STORE"), std::string::npos);
}

TEST_F(LegacyFixture, BothPartsFailing) {
  fs::create_directories(app_folder / "session-eu-1.dpapi" / "held");
  credentials->fail_remove = true;
  auto result = clear_server_saved_session(*credentials, "eu-1");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "CORE_AUTH_CLEAR_SAVED_SESSION");
  EXPECT_NE(log_text().find("CORE_AUTH_CLEAR_SAVED_SESSION"), std::string::npos);
}

TEST_F(LegacyFixture, RefusesIdsThatCouldNameAnotherFile) {
  std::ofstream(root / "roaming" / "victim.dpapi") << "keep";
  put_entry("refresh-token:../victim");
  for (const char* id : {"../victim", "", "UPPER", "a/b", "with space"}) {
    auto result = clear_server_saved_session(*credentials, std::string_view(id));
    ASSERT_FALSE(result) << id;
    EXPECT_EQ(result.error().text(), "CORE_AUTH_CLEAR_SAVED_SESSION");
  }
  EXPECT_TRUE(fs::exists(root / "roaming" / "victim.dpapi"));
  EXPECT_TRUE(has_entry("refresh-token:../victim"));
  EXPECT_TRUE(is_server_id(std::string(40, 'a')));
  EXPECT_FALSE(is_server_id(std::string(41, 'a')));
}

TEST(ServerSessionEpochs, EveryEpochReadsZero) {
  EXPECT_EQ(server_session_epoch("official"), 0u);
  {
    auto guard = lock_server_session_epochs("eu-1");
    EXPECT_EQ(epoch_table_get(guard), 0u);
  }
  EXPECT_TRUE(check_session_epoch_unchanged(0, 0));
  EXPECT_EQ(check_session_epoch_unchanged(0, 1).error().text(), "CORE_AUTH_SESSION_CHANGED");
}

}  // namespace
}  // namespace qlm::qlmid
