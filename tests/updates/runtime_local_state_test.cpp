#include <gtest/gtest.h>

#include "support/temp_folder.hpp"
#include "updates/content_ledger.hpp"
#include "updates/runtime_local_state.hpp"
#include "updates/runtime_fixture.hpp"
#include "updates/signed_runtime.hpp"

namespace qlm::updates {
namespace {

namespace fs = std::filesystem;
using test::sha256_hex;
using test::sign_runtime;
using test::write_file;

RuntimeManifest manifest_for(const std::string& library) {
  RuntimeManifest m;
  m.version = "1";
  m.target_changelist = kRuntimeGameBuild;
  m.size = library.size();
  m.sha256 = sha256_hex(library);
  m.signature = sign_runtime(library);
  return m;
}

ExtraFile extra_for(std::string name, const std::string& bytes) {
  return {std::move(name), bytes.size(), sha256_hex(bytes), sign_runtime(bytes), "u"};
}

class RuntimeLocalStateTest : public ::testing::Test {
 protected:
  test::RuntimeFixture fx;
  RuntimeKey key = *decode_runtime_public_key();
  std::optional<fs::path> ledger = content_ledger_path();
};

TEST_F(RuntimeLocalStateTest, MissingLibraryIsNotCurrent) {
  auto s = runtime_local_state(fx.binaries(), manifest_for("lib"), key, ledger);
  ASSERT_TRUE(s) << s.error().text();
  EXPECT_FALSE(s->installed_sha256);
  EXPECT_FALSE(s->main_current);
  EXPECT_FALSE(s->all_current);
}

TEST_F(RuntimeLocalStateTest, SignedLibraryWithAMissingExtraIsMainCurrentOnly) {
  write_file(fx.binaries() / "Ashveil.dll", "lib");
  auto m = manifest_for("lib");
  m.extra_files.push_back(extra_for("helper.dll", "help"));
  auto s = runtime_local_state(fx.binaries(), m, key, ledger);
  ASSERT_TRUE(s) << s.error().text();
  EXPECT_EQ(s->installed_sha256, sha256_hex("lib"));
  EXPECT_TRUE(s->main_current);
  EXPECT_FALSE(s->all_current);

  write_file(fx.binaries() / "helper.dll", "help");
  for (auto& c : m.extra_files[0].sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  s = runtime_local_state(fx.binaries(), m, key, ledger);
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->all_current) << "an extra whose digest differs only in case is current";
}

TEST_F(RuntimeLocalStateTest, ADigestTheManifestClaimsIsNotEnoughWithoutTheSignature) {
  // Nothing signs a manifest as a whole: one naming the digest of a foreign library, with a
  // signature that does not cover it, must not make that library count as the release.
  write_file(fx.binaries() / "Ashveil.dll", "foreign library");
  auto m = manifest_for("foreign library");
  m.signature = test::sign_with(feed::fixture::stranger_key(), "foreign library");
  auto s = runtime_local_state(fx.binaries(), m, key, ledger);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->installed_sha256, sha256_hex("foreign library"));
  EXPECT_FALSE(s->main_current);

  write_file(fx.binaries() / "Ashveil.dll", "lib");
  auto with_extra = manifest_for("lib");
  with_extra.extra_files.push_back(extra_for("helper.dll", "help"));
  with_extra.extra_files[0].signature = test::sign_with(feed::fixture::stranger_key(), "help");
  write_file(fx.binaries() / "helper.dll", "help");
  s = runtime_local_state(fx.binaries(), with_extra, key, ledger);
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->main_current);
  EXPECT_FALSE(s->all_current);
}

TEST_F(RuntimeLocalStateTest, TestRuntimeCountsAsCurrentInTestBuilds) {
  write_file(fx.binaries() / "Ashveil.dll", "x ASHVEIL_TEST_AIDS_BUILD_DO_NOT_PUBLISH x");
  write_file(fx.binaries() / "ASHVEIL_TEST_RUNTIME.flag", "");
  auto s = runtime_local_state(fx.binaries(), manifest_for("lib"), key, ledger);
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->main_current);
#if !defined(QLM_TEST_RUNTIME)
  FAIL() << "tests build with QLM_TEST_KEYS";
#endif
}

TEST_F(RuntimeLocalStateTest, RefusedNamesAndPaksFailTheComparison) {
  auto m = manifest_for("lib");
  m.extra_files.push_back(extra_for("ok.dll", "a"));
  m.extra_files.push_back(extra_for("Ashveil.DLL", "b"));
  EXPECT_EQ(runtime_local_state(fx.binaries(), m, key, ledger).error().text(), "CORE_UPDATES_UNSAFE_EXTRA");
  m.extra_files.pop_back();
  m.extra_files.push_back(extra_for("OK.DLL", "b"));
  EXPECT_EQ(runtime_local_state(fx.binaries(), m, key, ledger).error().text(), "CORE_UPDATES_UNSAFE_EXTRA")
      << "a duplicate";

  auto paks = manifest_for("lib");
  paks.content_paks.push_back({"Morrow/Content/Paks/x/y.pak", 1, "a", "s", "u"});
  EXPECT_EQ(runtime_local_state(fx.binaries(), paks, key, ledger).error().text(),
            "CORE_GAME_FILES_UNSAFE_PAK");
  paks.content_paks[0].path = "Morrow/Content/Paks/good.pak";
  EXPECT_EQ(runtime_local_state(fx.folder(), paks, key, ledger).error().text(),
            "CORE_UPDATES_PAK_NO_GAME_FOLDER");
}

TEST_F(RuntimeLocalStateTest, PaksInPlaceAndStaleRecordsDecideAllCurrent) {
  write_file(fx.binaries() / "Ashveil.dll", "lib");
  auto m = manifest_for("lib");
  const std::string pak = "pak bytes";
  m.content_paks.push_back({"Morrow/Content/Paks/good.pak", pak.size(), sha256_hex(pak), "s", "u"});
  EXPECT_FALSE(runtime_local_state(fx.binaries(), m, key, ledger)->all_current);
  fs::create_directories(fx.root() / "Morrow/Content/Paks");
  write_file(fx.root() / "Morrow/Content/Paks/good.pak", pak);
  EXPECT_TRUE(runtime_local_state(fx.binaries(), m, key, ledger)->all_current);

  auto record = read_content_ledger(ledger);
  record_installed_pak(fx.binaries(), "Morrow/Content/Paks/old.pak", record);
  write_content_ledger(ledger, record);
  EXPECT_FALSE(runtime_local_state(fx.binaries(), m, key, ledger)->all_current) << "a stale pak is recorded";
}

TEST(ContentLedger, RecordReadsLooselyAndWritesBack) {
  test::TempFolder temp;
  const fs::path binaries = temp.path() / "Game" / "morrow" / "BINARIES" / "win64";
  const fs::path path = temp.path() / "QUILLMOR" / "installed-content-paks.json";
  EXPECT_EQ(read_content_ledger(std::nullopt), ContentLedger{});
  EXPECT_EQ(read_content_ledger(path), ContentLedger{}) << "missing";
  fs::create_directories(path.parent_path());
  write_file(path, "{}");
  EXPECT_EQ(read_content_ledger(path), ContentLedger{}) << "installs is required";
  write_file(path, R"({"note":[1],"installs":{"x":["Morrow/Content/Paks/a.pak"]}})");
  EXPECT_EQ(read_content_ledger(path).installs.folders.size(), 1u);
  write_file(path, R"({"installs":{"x":[],"x":[]}})");
  EXPECT_EQ(read_content_ledger(path), ContentLedger{});

  ContentLedger ledger;
  record_installed_pak(binaries, "Morrow/Content/Paks/lower.pak", ledger);
  record_installed_pak(binaries, "Morrow/Content/Paks/LOWER.PAK", ledger);
  record_installed_pak(binaries, "Morrow/Content/Paks/other.pak", ledger);
  ASSERT_EQ(ledger.installs.folders.size(), 1u);
  std::string key = (temp.path() / "Game").string();
  for (auto& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(ledger.installs.folders[0].first, key);
  EXPECT_EQ(ledger.installs.folders[0].second,
            (std::vector<std::string>{"Morrow/Content/Paks/lower.pak", "Morrow/Content/Paks/other.pak"}));
  record_installed_pak(temp.path() / "Game" / "bin", "Morrow/Content/Paks/x.pak", ledger);
  EXPECT_EQ(ledger.installs.folders.size(), 1u) << "a folder outside the game layout has no key";

  RuntimeManifest m;
  m.content_paks.push_back({"morrow/content/paks/OTHER.pak", 1, "", "", ""});
  EXPECT_EQ(stale_content_paks(binaries, m, ledger),
            std::vector<std::string>{"Morrow/Content/Paks/lower.pak"});
  prune_stale_content_paks(binaries, m, ledger);
  EXPECT_EQ(ledger.installs.folders[0].second, std::vector<std::string>{"Morrow/Content/Paks/other.pak"});
  write_content_ledger(path, ledger);
  EXPECT_EQ(read_content_ledger(path), ledger);
}

// The record lives in the launcher's own local data folder (LOCALAPPDATA where it is set).
TEST(ContentLedger, TheRecordLivesInTheLocalAppDataFolder) {
  test::TempFolder dir;
  test::EnvGuard env;
  env.set("LOCALAPPDATA", (dir.path() / "local").string());
  EXPECT_EQ(content_ledger_path(), dir.path() / "local" / "QUILLMOR" / "installed-content-paks.json");
}

}  // namespace
}  // namespace qlm::updates
