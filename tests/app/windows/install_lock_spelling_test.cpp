// The install lock's name follows the file the system opens, not the text that named it: the 8.3
// short name and a second drive letter for the same folder are the same install.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/install_lock.hpp"
#include "support/temp_folder.hpp"

namespace qlm {
namespace {

std::filesystem::path short_spelling(const std::filesystem::path& path) {
  wchar_t buffer[MAX_PATH] = {};
  const DWORD n = GetShortPathNameW(path.c_str(), buffer, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  return std::filesystem::path(std::wstring(buffer, n));
}

// A free drive letter standing for FOLDER (what `subst` makes), taken away at the scope's end.
class SecondDrive {
 public:
  explicit SecondDrive(const std::filesystem::path& folder) {
    const DWORD used = GetLogicalDrives();
    for (wchar_t letter = L'P'; letter <= L'Y'; ++letter) {
      if ((used & (1u << (letter - L'A'))) != 0) continue;
      const std::wstring device{letter, L':'};
      if (DefineDosDeviceW(0, device.c_str(), folder.c_str())) {
        device_ = device;
        return;
      }
    }
  }
  ~SecondDrive() {
    if (!device_.empty()) DefineDosDeviceW(DDD_REMOVE_DEFINITION, device_.c_str(), nullptr);
  }
  SecondDrive(const SecondDrive&) = delete;
  SecondDrive& operator=(const SecondDrive&) = delete;
  // The drive's root, or empty when no letter could be defined.
  std::filesystem::path root() const {
    return device_.empty() ? std::filesystem::path() : std::filesystem::path(device_ + L"\\");
  }

 private:
  std::wstring device_;
};

TEST(InstallLockSpelling, AShortNameAndASecondDriveLetterNameTheSameInstall) {
  test::TempFolder dir;
  const auto folder = dir.path() / L"Quillmor launcher install";
  std::filesystem::create_directories(folder);
  test::write_file(folder / L"launcher.exe", "");
  const auto name = app::install_lock_name("id", folder / L"launcher.exe");

  int spellings = 0;
  const auto short_folder = short_spelling(folder);
  if (!short_folder.empty() && short_folder.filename() != folder.filename()) {
    ++spellings;
    EXPECT_EQ(app::install_lock_name("id", short_folder / L"launcher.exe"), name) << short_folder.string();
  }
  SecondDrive drive(folder);
  // Wine defines the letter but reaches nothing through it: then that spelling is not there.
  if (!drive.root().empty() && std::filesystem::exists(drive.root() / L"launcher.exe")) {
    ++spellings;
    EXPECT_EQ(app::install_lock_name("id", drive.root() / L"launcher.exe"), name) << drive.root().string();
  }
  // Without either spelling the case proves nothing: the system must give one.
  EXPECT_GT(spellings, 0) << "neither an 8.3 name nor a second drive letter could be made";
  // Another install is still another.
  std::filesystem::create_directories(dir.path() / L"other");
  test::write_file(dir.path() / L"other" / L"launcher.exe", "");
  EXPECT_NE(app::install_lock_name("id", dir.path() / L"other" / L"launcher.exe"), name);
}

}  // namespace
}  // namespace qlm
