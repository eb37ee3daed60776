// The protected runtime files: inspection, the verified digest and its cache, the presence
// check and the test runtime (the held files: linux/ and windows/).
#include "install/verify/protected_files.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_folder.hpp"
#include "support/wine.hpp"

namespace qlm::install {
namespace {

namespace fs = std::filesystem;

// SHA-256 digests of no bytes and of the three bytes "abc". They are compared as text, so the
// lower-case hex form is part of what the cases expect.
const std::string kEmptySha = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
const std::string kAbcSha = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// The digest cache is shared by the process and has a size limit. Without the reset, paths left by
// an earlier case would shift the moment at which it is emptied.
class ProtectedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    clear_protected_caches_for_tests();
    bin_ = dir_.path() / "Win64";
    fs::create_directories(bin_);
  }
  test::TempFolder dir_;
  fs::path bin_;
};

TEST_F(ProtectedFiles, InspectionRefusesLinksAndFolders) {
  test::write_file(bin_ / "Ashveil.dll", "abc");
  EXPECT_TRUE(inspect_protected_path(bin_ / "Ashveil.dll"));
  const auto via = dir_.path() / "via";
  // The link is a parent folder and the file behind it is a regular one, so this refusal comes
  // from the path and not from the file. A link as the last component, below, gets the not-regular
  // error instead, the same as a folder.
  QLM_PLANT_LINK(bin_, via, true);
  EXPECT_EQ(inspect_protected_path(via / "Ashveil.dll").error().text(), "CORE_VERIFY_REPARSE_POINT");
  QLM_PLANT_LINK(bin_ / "Ashveil.dll", bin_ / "winmm.dll", false);
  EXPECT_EQ(inspect_protected_path(bin_ / "winmm.dll").error().text(), "CORE_VERIFY_NOT_REGULAR");
  EXPECT_EQ(inspect_protected_path(bin_).error().text(), "CORE_VERIFY_NOT_REGULAR");
  EXPECT_EQ(inspect_protected_path(bin_ / "missing.dll").error().text(), "CORE_VERIFY_INSPECT_FILE");
  // Verification refuses the linked path with the inspection's own error, so no digest is given
  // for a file reached that way.
  EXPECT_EQ(verify_protected_file(via / "Ashveil.dll", false).error().text(), "CORE_VERIFY_REPARSE_POINT");
}

TEST_F(ProtectedFiles, TheCacheAnswersOnlyForAnUnchangedFile) {
  const auto exe = bin_ / "Gravewind-Win64-Shipping.exe";
  test::write_file(exe, "abc");
  EXPECT_EQ(verify_protected_file(exe, true), kAbcSha);
  // The content changes behind an identical size: the change time still tells.
  test::write_file(exe, "xyz");
  EXPECT_NE(verify_protected_file(exe, true), kAbcSha);
  // An empty file still has a valid digest. Refusing empty libraries is left to
  // check_runtime_binaries.
  test::write_file(exe, "");
  EXPECT_EQ(verify_protected_file(exe, false), kEmptySha);

  // The 513th distinct path empties the cache first; entries keep answering until then.
  for (int i = 0; i < 512; ++i) {
    const auto p = bin_ / ("f" + std::to_string(i));
    test::write_file(p, "abc");
    ASSERT_TRUE(verify_protected_file(p, true));
  }
  EXPECT_EQ(verify_protected_file(bin_ / "f0", true), kAbcSha);
}

TEST_F(ProtectedFiles, RuntimeBinariesAndTheTestRuntime) {
  EXPECT_EQ(check_runtime_binaries(bin_).error().text(), "CORE_INSTALL_BINARIES_CORRUPT");
  test::write_file(bin_ / "Ashveil.dll", "runtime");
  // Being present is not enough: a library of zero bytes gets the same error as a missing one.
  test::write_file(bin_ / "winmm.dll", "");
  EXPECT_EQ(check_runtime_binaries(bin_).error().text(), "CORE_INSTALL_BINARIES_CORRUPT");
  test::write_file(bin_ / "winmm.dll", "proxy");
  EXPECT_TRUE(check_runtime_binaries(bin_));

  EXPECT_FALSE(detect_test_runtime(bin_));  // no flag file
  test::write_file(bin_ / "ASHVEIL_TEST_RUNTIME.flag", "");
  EXPECT_FALSE(detect_test_runtime(bin_));
  // Detection needs both the flag file and this marker inside Ashveil.dll. The flag alone was
  // refused just above, and the text around the marker shows that it may stand anywhere in the
  // file.
  test::write_file(bin_ / "Ashveil.dll", "head ASHVEIL_TEST_AIDS_BUILD_DO_NOT_PUBLISH tail");
  EXPECT_TRUE(detect_test_runtime(bin_));
  // The result tells whether a flag file was removed, so the second call answers false. Detection
  // then ends although the library still holds the marker.
  EXPECT_TRUE(remove_test_runtime_flag(bin_));
  EXPECT_FALSE(remove_test_runtime_flag(bin_));
  EXPECT_FALSE(detect_test_runtime(bin_));
}

}  // namespace
}  // namespace qlm::install
