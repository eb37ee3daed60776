// Where the content-pak record lives without LOCALAPPDATA: the user's known local data folder.
#include <gtest/gtest.h>

#include "platform/data_folders.hpp"
#include "support/temp_folder.hpp"
#include "updates/content_ledger.hpp"

namespace qlm::updates {
namespace {

TEST(ContentLedger, WithoutLocalAppDataTheRecordLivesInTheKnownLocalFolder) {
  test::EnvGuard env;
  env.unset("LOCALAPPDATA");
  const auto local = platform::local_data_dir();
  ASSERT_TRUE(local) << local.error().message;
  EXPECT_TRUE(local->is_absolute());
  EXPECT_EQ(content_ledger_path(), *local / "QUILLMOR" / "installed-content-paks.json");
}

}  // namespace
}  // namespace qlm::updates
