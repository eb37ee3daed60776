#include "qlm-adopted-feed/file_rules.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "qlm-adopted-feed/feed_code.hpp"
#include "release_fixture.hpp"

namespace qlm::feed {
namespace {

using fixture::file_entry;
using fixture::Json;

const std::vector<std::string> kAllowed = {"AshveilDlss.dll", "nvngx_dlss.dll"};

Result<std::vector<OverlayFile>> read(const Json& files, const std::vector<std::string>& allowed = kAllowed) {
  auto value = parse_feed_json(files.dump(), kPayloadLimits);
  if (!value) return fail(value.error());
  return read_files(*value, allowed);
}

FeedCode outcome(const Json& files, const std::vector<std::string>& allowed = kAllowed) {
  auto r = read(files, allowed);
  return r ? code::kOk : r.error();
}

Json internal() { return file_entry("Morrow/Binaries/Win64/Ashveil.dll", "INTERNAL_SERVER", 1); }
Json pak(std::string name = "zzz_ashveil_trade_P.pak", std::uint64_t size = 1) {
  return file_entry("Morrow/Content/Paks/" + name, "CONTENT_PAK", size);
}
Json optional(std::string name = "nvngx_dlss.dll", std::string group = "dlss") {
  return file_entry("Morrow/Binaries/Win64/" + name, "OPTIONAL", 1, group);
}
Json blocks(std::size_t n) {
  Json b = Json::array();
  for (std::size_t i = 0; i < n; ++i) b.push_back(fixture::sha_hex(std::to_string(i)));
  return b;
}
Json with(Json e, const std::string& key, Json value) {
  e[key] = std::move(value);
  return e;
}
Json without(Json e, const std::string& key) {
  e.erase(key);
  return e;
}

TEST(FeedFileRules, EntryTable) {
  struct Case {
    const char* what;
    Json files;
    FeedCode expected;
  };
  const Case cases[] = {
      {"one internal server file", Json::array({internal()}), 255},
      {"every fixed role",
       Json::array(
           {internal(), file_entry("Morrow/Binaries/Win64/winmm.dll", "UDP_PROXY", 1),
            file_entry("Morrow/Binaries/Win64/AshveilTransport.dll", "TRANSPORT_MODULE", 1),
            file_entry("Morrow/Binaries/Win64/p2p-admission-public.xy", "ADMISSION_KEY", 1), pak(),
            file_entry("Engine/Programs/CrashReportClient/Content/Paks/zzz_ashveil_crashreporter_P.pak",
                       "CONTENT_PAK", 1),
            optional(), optional("AshveilDlss.dll"), file_entry("qlm-start.exe", "STARTER", 1)}),
       255},
      {"not an array", Json::object(), 20},
      {"no entry", Json::array(), 19},
      {"entry not an object", Json::array({1}), 20},
      {"empty entry", Json::array({Json::object()}), 19},
      {"path missing", Json::array({without(internal(), "path")}), 19},
      {"path a number", Json::array({with(internal(), "path", 1)}), 20},
      {"role missing", Json::array({without(internal(), "role")}), 19},
      {"size a string", Json::array({with(internal(), "size", "1")}), 20},
      {"sha256 missing", Json::array({without(internal(), "sha256")}), 19},
      {"sha256 upper case", Json::array({with(internal(), "sha256", std::string(64, 'A'))}), 25},
      {"sha256 short", Json::array({with(internal(), "sha256", std::string(63, 'a'))}), 25},
      {"group missing", Json::array({without(internal(), "group")}), 19},
      {"extra member", Json::array({with(internal(), "mode", "x")}), 18},
      {"unknown role", Json::array({with(internal(), "role", "internal_server")}), 52},
      {"refused role EXTRA", Json::array({with(internal(), "role", "EXTRA")}), 53},
      {"refused role TRANSPORT_RUNTIME", Json::array({with(internal(), "role", "TRANSPORT_RUNTIME")}), 53},
      {"group other", Json::array({with(internal(), "group", "Base")}), 54},
      {"base file in group dlss", Json::array({with(internal(), "group", "dlss")}), 54},
      {"optional in group base", Json::array({optional("nvngx_dlss.dll", "base")}), 54},
      {"starter in group dlss", Json::array({file_entry("qlm-start.exe", "STARTER", 1, "dlss")}), 54},
      {"optional name not allowed", Json::array({optional("other.dll")}), 59},
      {"path with backslash", Json::array({with(internal(), "path", "Morrow\\Binaries\\Win64\\Ashveil.dll")}),
       56},
      {"path escaping", Json::array({with(internal(), "path", "../Ashveil.dll")}), 56},
      {"fixed path in other case",
       Json::array({with(internal(), "path", "Morrow/Binaries/Win64/ashveil.dll")}), 59},
      {"protected before not fixed", Json::array({with(internal(), "path", "engine/BINARIES/x.dll")}), 57},
      {"protected exact", Json::array({with(internal(), "path", "GRAVEWIND.EXE")}), 57},
      {"protected prefix itself", Json::array({with(internal(), "path", "EasyAntiCheat/x")}), 57},
      {"companion file", Json::array({with(pak(), "path", "Morrow/Content/Paks/zzz_ashveil_trade_P.UTOC")}),
       58},
      {"size zero", Json::array({with(internal(), "size", 0)}), 61},
      {"size 200 MiB", Json::array({with(internal(), "size", 209715200)}), 255},
      {"size 200 MiB and one", Json::array({with(internal(), "size", 209715201)}), 61},
      {"pak of 4 GiB", Json::array({pak("zzz_ashveil_trade_P.pak", 4294967296)}), 255},
      {"pak of 4 GiB and one", Json::array({pak("zzz_ashveil_trade_P.pak", 4294967297)}), 61},
      {"total above 8 GiB",
       Json::array({pak("zzz_ashveil_trade_P.pak", 4294967296), pak("zzz_ashveil_market_P.pak", 4294967296),
                    internal()}),
       61},
      {"total of 8 GiB",
       Json::array({pak("zzz_ashveil_trade_P.pak", 4294967296), pak("zzz_ashveil_market_P.pak", 4294967296)}),
       255},
      {"one block for one byte", Json::array({with(internal(), "blocks", blocks(1))}), 255},
      {"two blocks for 1 MiB and one",
       Json::array({with(with(internal(), "size", 1048577), "blocks", blocks(2))}), 255},
      {"one block for 1 MiB and one",
       Json::array({with(with(internal(), "size", 1048577), "blocks", blocks(1))}), 51},
      {"three blocks for 1 MiB and one",
       Json::array({with(with(internal(), "size", 1048577), "blocks", blocks(3))}), 51},
      {"blocks not an array", Json::array({with(internal(), "blocks", "x")}), 20},
      {"block not a string", Json::array({with(internal(), "blocks", Json::array({1}))}), 20},
      {"block in upper case", Json::array({with(internal(), "blocks", Json::array({std::string(64, 'F')}))}),
       25},
      {"same pak twice", Json::array({pak(), pak()}), 60},
      {"same internal server twice", Json::array({internal(), internal()}), 60},
      {"first failing entry decides",
       Json::array({with(internal(), "size", 0), with(pak(), "role", "EXTRA")}), 61},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(c.files), c.expected) << c.what;
}

TEST(FeedFileRules, OptionalFilesNeedAnAllowedList) {
  EXPECT_EQ(outcome(Json::array({optional()})), 255);
  EXPECT_EQ(outcome(Json::array({optional()}), {}), 55);
  EXPECT_EQ(outcome(Json::array({optional("nvngx_dlss.dll", "base")}), {}), 55);  // tested before the group
}

TEST(FeedFileRules, CountLimits) {
  Json many = Json::array();
  for (int i = 0; i < 65; ++i) many.push_back(1);  // not even entries: counted before any is read
  EXPECT_EQ(outcome(many), 49);

  // The block total is tested before the count against the size: a valid pak's 4,096 digests
  // and a second, wrong list of 61,441 pass the limit of 65,536 together.
  auto same_digests = [](std::size_t n) { return Json(std::vector<std::string>(n, fixture::sha_hex("b"))); };
  Json first = pak("zzz_ashveil_trade_P.pak", 4294967296);
  first["blocks"] = same_digests(4096);
  Json second = pak("zzz_ashveil_market_P.pak", 1);
  second["blocks"] = same_digests(61440);
  EXPECT_EQ(outcome(Json::array({first, second})), 51);  // 65,536 in all: only the count is wrong
  second["blocks"] = same_digests(61441);
  EXPECT_EQ(outcome(Json::array({first, second})), 50);
}

TEST(FeedFileRules, ReadValues) {
  Json e = with(with(internal(), "size", 1048577), "blocks", blocks(2));
  auto files = read(Json::array({e, optional()}));
  ASSERT_TRUE(files);
  ASSERT_EQ(files->size(), 2u);
  const OverlayFile& f = (*files)[0];
  EXPECT_EQ(f.path, "Morrow/Binaries/Win64/Ashveil.dll");
  EXPECT_EQ(f.role, FileRole::InternalServer);
  EXPECT_EQ(f.size, 1048577u);
  EXPECT_FALSE(f.dlss);
  EXPECT_EQ(hex_lower(f.digest), fixture::sha_hex("Morrow/Binaries/Win64/Ashveil.dll"));
  ASSERT_TRUE(f.blocks);
  EXPECT_EQ(digests_to_hex(*f.blocks),
            (std::vector<std::string>{fixture::sha_hex("0"), fixture::sha_hex("1")}));
  EXPECT_TRUE((*files)[1].dlss);
  EXPECT_FALSE((*files)[1].blocks);
  EXPECT_EQ((*files)[1].role, FileRole::Optional);
}

TEST(FeedFilePaths, CheckRelativePath) {
  const char* good[] = {"a/b",    "a",    "conx",
                        "com10",  "lpt",  "Morrow/Binaries/Win64/Ashveil.dll",
                        "a~b/c~", ".a/b", "!#$%&'()+,-;=@[]^_`{}"};
  for (const char* p : good) EXPECT_EQ(check_relative_path(p), 255) << p;
  const std::string bad[] = {"",
                             "/a",
                             "a/",
                             "a//b",
                             ".",
                             "a/./b",
                             "..",
                             "a/../b",
                             "a./b",
                             "a.",
                             "con",
                             "Con.txt",
                             "lpt1.log",
                             "COM0",
                             "aux/b",
                             "a/NUL.x",
                             "conin$",
                             "CONOUT$.a",
                             "PROGRA~1",
                             "a/b~9c",
                             "a b",
                             "a\\b",
                             "C:/a",
                             "a\"b",
                             "a*b",
                             "a<b",
                             "a>b",
                             "a?b",
                             "a|b",
                             "a\tb",
                             "a\x7f",
                             "caf\xc3\xa9",
                             std::string(256, 'a'),
                             std::string(1025, 'a'),
                             std::string(255, 'a') + "/" + std::string(256, 'b')};
  for (const auto& p : bad) EXPECT_EQ(check_relative_path(p), 56) << p;
  EXPECT_EQ(check_relative_path(std::string(255, 'a')), 255);
  std::string long_ok;
  while (long_ok.size() < 1024) long_ok += long_ok.empty() ? "a" : "/a";
  long_ok.resize(1024);
  if (long_ok.back() == '/') long_ok.back() = 'a';
  EXPECT_EQ(check_relative_path(long_ok), 255);
}

TEST(FeedFilePaths, ProtectedAndCompanionPaths) {
  const char* protected_paths[] = {"Gravewind.exe",
                                   "gravewind.EXE",
                                   "Morrow/Binaries/Win64/DXGI.dll",
                                   "Morrow/Content/Paks/Morrow_0-WindowsClient.pak",
                                   "Morrow/Content/Paks/morrow_9.pak",
                                   "EasyAntiCheat/",
                                   "easyanticheat/Launcher/x.exe",
                                   "ENGINE/binaries/Win64/any.dll",
                                   "Morrow/Binaries/Win64/Gravewind-Win64-Shipping.exe.local/x.dll",
                                   "Morrow/Binaries/Win64/UE4SS/mods.txt"};
  for (const char* p : protected_paths) EXPECT_TRUE(is_protected_path(p)) << p;
  const char* open_paths[] = {"Morrow/Binaries/Win64/Ashveil.dll", "Gravewind.exe2", "EasyAntiCheat",
                              "Morrow/Content/Paks/zzz_ashveil_trade_P.pak", "Engine/Programs/x"};
  for (const char* p : open_paths) EXPECT_FALSE(is_protected_path(p)) << p;

  EXPECT_TRUE(is_companion_file("a/b.SIG"));
  EXPECT_TRUE(is_companion_file("a/b.UCas"));
  EXPECT_TRUE(is_companion_file("x.utoc"));
  EXPECT_FALSE(is_companion_file("sig"));
  EXPECT_FALSE(is_companion_file("a.sigx"));
}

TEST(FeedFileRoles, RoleTextsAndFixedPaths) {
  EXPECT_EQ(file_role("STARTER").value(), FileRole::Starter);
  EXPECT_EQ(file_role("Starter").error(), 52);
  EXPECT_EQ(file_role("EXTRA").error(), 53);
  EXPECT_EQ(file_role_text(FileRole::ContentPak), "CONTENT_PAK");
  EXPECT_TRUE(role_path_allowed(FileRole::Optional, "Morrow/Binaries/Win64/nvngx_dlss.dll", kAllowed));
  EXPECT_FALSE(role_path_allowed(FileRole::Optional, "Morrow/Binaries/Win64/NVNGX_DLSS.dll", kAllowed));
  EXPECT_FALSE(role_path_allowed(FileRole::Optional, "Morrow/Binaries/Win64/", kAllowed));
  EXPECT_FALSE(role_path_allowed(FileRole::Optional, "nvngx_dlss.dll", kAllowed));
  EXPECT_FALSE(role_path_allowed(FileRole::ContentPak, "Morrow/Binaries/Win64/Ashveil.dll", kAllowed));
}

}  // namespace
}  // namespace qlm::feed
