// Where the content-pak record lives without LOCALAPPDATA: the desktop's own data folders.
#include <gtest/gtest.h>

#include "support/temp_folder.hpp"
#include "updates/content_ledger.hpp"

namespace qlm::updates {
namespace {

// On a desktop without LOCALAPPDATA the record lives in the launcher's own local data folder.
TEST(ContentLedger, TheRecordLivesInTheLocalDataFolder) {
  test::TempFolder dir;
  test::EnvGuard env;
  env.unset("LOCALAPPDATA");
  env.set("XDG_DATA_HOME", (dir.path() / "xdg").string());
  EXPECT_EQ(content_ledger_path(), dir.path() / "xdg" / "QUILLMOR" / "installed-content-paks.json");
  env.set("LOCALAPPDATA", (dir.path() / "local").string());
  EXPECT_EQ(content_ledger_path(), dir.path() / "local" / "QUILLMOR" / "installed-content-paks.json");
}

TEST(ContentLedger, WithoutLocalDataFolderItStaysInMemory) {
  test::EnvGuard env;
  env.unset("LOCALAPPDATA");
  env.unset("XDG_DATA_HOME");
  env.unset("HOME");
  EXPECT_FALSE(content_ledger_path());
  ContentLedger ledger;
  record_installed_pak("/g/Morrow/Binaries/Win64", "Morrow/Content/Paks/a.pak", ledger);
  write_content_ledger(std::nullopt, ledger);
  EXPECT_EQ(ledger.installs.folders.size(), 1u);
}

}  // namespace
}  // namespace qlm::updates
