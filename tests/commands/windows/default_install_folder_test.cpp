// Windows' own default install folder: the Games folder of a fixed drive, never filled by a test.
#include <gtest/gtest.h>
#include <windows.h>

#include "install/install_folders.hpp"

namespace qlm {
namespace {

TEST(WindowsInstallFolders, TheDefaultIsAFixedDrivesGamesFolder) {
  const std::wstring folder = install::default_install_folder().path().wstring();
  ASSERT_GE(folder.size(), 3u);
  EXPECT_EQ(folder.substr(1), L":\\Games\\Gravewind");
  const wchar_t root[4] = {folder[0], L':', L'\\', L'\0'};
  EXPECT_EQ(GetDriveTypeW(root), static_cast<UINT>(DRIVE_FIXED));
}

}  // namespace
}  // namespace qlm
