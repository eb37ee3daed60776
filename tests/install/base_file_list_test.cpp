// The embedded base-game file list: the shipped document, the embedded build input, the tiny
// test build against its files, and every check of the parser on small documents.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "install/base/base_file_list.hpp"
#include "install/base/game_file_path.hpp"
#include "platform/sha256_stream.hpp"
#include "qlm-adopted-feed/util.hpp"
#include "support/temp_folder.hpp"
#include "support/build_path.hpp"

namespace qlm::install {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

// Gives the digest as lower-case hex, the form the list uses, so it can be compared with a row's
// sha256 as plain text.
std::string sha_hex(const std::string& bytes) {
  platform::Sha256Stream s;
  s.update({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  return feed::hex_lower(s.finish());
}

TEST(BaseFileList, TheShippedDocumentPassesWithItsTellingRows) {
  const std::string text = test::read_file(test::build_path(QLM_SHIPPED_BASE_LIST));
  // The count and the total are passed in apart from the document, and the parser holds the
  // document against them.
  auto list = parse_base_list(text, 611, 16'521'629'423);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->entries.size(), 610u);  // less the starter at the top of the folder
  std::uint64_t total = 1'455'056;        // ... whose bytes still count
  // The smallest size starts at the highest value so that the first entry replaces it.
  std::uint64_t smallest = UINT64_MAX, largest = 0;
  std::size_t paks = 0;
  for (const auto& e : list->entries) {
    total += e.size;
    smallest = std::min(smallest, e.size);
    largest = std::max(largest, e.size);
    EXPECT_FALSE(e.preserve);
    EXPECT_LE(e.path.size(), 97u);
    if (e.path.starts_with("Morrow/Content/Paks/") && e.path.ends_with(".pak")) ++paks;
  }
  EXPECT_EQ(total, 16'521'629'423u);
  EXPECT_EQ(smallest, 34u);
  EXPECT_EQ(largest, 270'967'865u);
  EXPECT_EQ(paks, 150u);
  // The index maps a lower-case path to a position in entries, so the path is lowered before the
  // lookup. The cast to unsigned char is needed because tolower is undefined for negative values.
  // A path that is not listed makes at() throw, which fails the test.
  auto row = [&](std::string path) {
    for (auto& c : path) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return list->entries[list->index.at(path)];
  };
  EXPECT_EQ(row("Morrow/Binaries/Win64/Gravewind-Win64-Shipping.exe").size, 121'407'264u);
  // Only the index key is in lower case; the entry keeps the path as the document spells it.
  EXPECT_EQ(row("Morrow/Content/Paks/Morrow_0-WindowsClient.pak").path,
            "Morrow/Content/Paks/Morrow_0-WindowsClient.pak");
  EXPECT_FALSE(list->index.contains("gravewind.exe"));
  // Shows that the starter is in the document itself, so its absence from the index is the
  // parser's doing. The search is for exact text, so a change in the document's spacing would fail
  // it too.
  EXPECT_NE(text.find("\"Gravewind.exe\", \"size\": 1455056"), std::string::npos);
}

TEST(BaseFileList, TheEmbeddedListAnswersExactPathsOnly) {
  ASSERT_NE(base_manifest(), nullptr);
  EXPECT_EQ(base_manifest(), base_manifest());  // parsed once
  // The embedded count includes the starter, which entries leaves out, hence the 1.
  EXPECT_EQ(base_manifest()->entries.size() + 1, embedded_base_list_count());
  EXPECT_TRUE(base_list_contains("Morrow/Binaries/Win64/Gravewind-Win64-Shipping.exe"));
  // The lookup is case-sensitive even though the index keys are in lower case.
  EXPECT_FALSE(base_list_contains("morrow/binaries/win64/gravewind-win64-shipping.exe"));
  EXPECT_FALSE(base_list_contains("Gravewind.exe"));
  EXPECT_FALSE(base_list_contains("Morrow/Binaries/Win64"));
  EXPECT_FALSE(base_list_contains(""));

  const fs::path game = "/games/Gravewind";
  EXPECT_EQ(game_file_path(game, "Morrow/Binaries/Win64/Gravewind-Win64-Shipping.exe"),
            game / "Morrow" / "Binaries" / "Win64" / "Gravewind-Win64-Shipping.exe");
  // The starter, another spelling, a way out of the folder and a plausible but unlisted name all
  // get no path.
  for (const char* refused :
       {"Gravewind.exe", "morrow/binaries/win64/gravewind-win64-shipping.exe", "../x", "Morrow/extra.pak"}) {
    EXPECT_FALSE(game_file_path(game, refused)) << refused;
  }
}

// The tiny test build the dev build embeds: its rows are the files in tests/fixtures.
TEST(BaseFileList, TheTestBuildListMatchesItsFiles) {
  const fs::path folder = test::build_path(QLM_TEST_BUILD_FOLDER);
  const auto doc = ordered_json::parse(test::read_file(folder / "files.json"));
  // The expected figures come from the document itself, so this call cannot show a disagreement
  // with the build input; the test is about the rows and the files.
  auto list = parse_base_list(doc.dump(), doc["total_arquivos"], doc["tamanho_total"]);
  ASSERT_TRUE(list);
  // Walks the document's rows rather than list->entries, because the parser drops the starter and
  // its file would go unchecked.
  for (const auto& entry : doc["arquivos"]) {
    const std::string bytes = test::read_file(folder / "files" / entry["path"].get<std::string>());
    EXPECT_EQ(bytes.size(), entry["size"].get<std::uint64_t>()) << entry["path"];
    EXPECT_EQ(sha_hex(bytes), entry["sha256"].get<std::string>()) << entry["path"];
  }
}

// A small document that passes every check, as the base for the cases below. The sizes add up to
// the stated total: 10 + 20 + 4,294,967,296 = 4,294,967,326. The digests are made up, which is
// fine because the parser sees only the text and no files. A change to a row here must be carried
// over to the count, the total and the defaults of parse.
ordered_json small_doc() {
  ordered_json files = ordered_json::array();
  auto add = [&](const std::string& path, std::uint64_t size) {
    files.push_back({{"path", path}, {"size", size}, {"sha256", std::string(64, 'a')}, {"preserve", false}});
  };
  add("Gravewind.exe", 10);
  add("Morrow/Binaries/Win64/Gravewind-Win64-Shipping.exe", 20);
  add("Morrow/Content/Paks/a.pak", 4'294'967'296);
  return ordered_json{{"jogo", "Gravewind"},
                      {"versao", "1.14.7"},
                      {"cl", 647472},
                      {"build", "gravewind_rel-1.14.7_Shipping_647472"},
                      {"total_arquivos", 3},
                      {"tamanho_total", 4'294'967'326},
                      {"gerado_em", "2026-12-04T08:57:58-03:00"},
                      {"referencia", nullptr},
                      {"gerador", "tests"},
                      {"colunas", {{"any", 1}}},
                      {"arquivos", files}};
}

// The defaults agree with small_doc, so a failure comes from the change a case makes; other
// arguments stand for a build input that disagrees.
std::expected<BaseFileList, BaseListFailure> parse(const ordered_json& doc, std::uint64_t count = 3,
                                                   std::uint64_t total = 4'294'967'326) {
  return parse_base_list(doc.dump(), count, total);
}

TEST(BaseFileList, EveryCheckRefusesTheWholeList) {
  ASSERT_TRUE(parse(small_doc()));  // 4 GiB exactly is allowed
  // The expected failure also fixes the order of the checks. An entry of size 0 upsets the sum as
  // well, yet Entry must be reported and not Total. A size of -1 is Syntax rather than Entry,
  // because it does not even have the right type.
  struct Case {
    const char* name;
    std::function<void(ordered_json&)> change;
    BaseListFailure expected;
  };
  // The return type must be spelled out as a reference; without it the lambda would return a copy
  // and the edits would never reach the document.
  auto entry = [](ordered_json& d, int i) -> ordered_json& {
    return d["arquivos"][static_cast<std::size_t>(i)];
  };
  const Case cases[] = {
      {"game name in lower case", [](ordered_json& d) { d["jogo"] = "gravewind"; }, BaseListFailure::Header},
      {"other version", [](ordered_json& d) { d["versao"] = "1.14.8"; }, BaseListFailure::Header},
      {"other build number", [](ordered_json& d) { d["cl"] = 647473; }, BaseListFailure::Header},
      {"build label without its ending", [](ordered_json& d) { d["build"] = "gravewind_rel-1.14.7"; },
       BaseListFailure::Header},
      {"count says 2", [](ordered_json& d) { d["total_arquivos"] = 2; }, BaseListFailure::Count},
      {"an entry of size 0", [&](ordered_json& d) { entry(d, 1)["size"] = 0; }, BaseListFailure::Entry},
      {"an entry above 4 GiB", [&](ordered_json& d) { entry(d, 2)["size"] = 4'294'967'297; },
       BaseListFailure::Entry},
      {"an upper-case digest letter",
       [&](ordered_json& d) { entry(d, 1)["sha256"] = std::string(63, 'a') + "A"; }, BaseListFailure::Entry},
      {"an unsafe path", [&](ordered_json& d) { entry(d, 1)["path"] = "Morrow/../x.exe"; },
       BaseListFailure::Entry},
      {"one path twice in other case",
       [&](ordered_json& d) { entry(d, 0)["path"] = "morrow/content/paks/A.PAK"; }, BaseListFailure::Entry},
      {"a file where a folder must be", [&](ordered_json& d) { entry(d, 0)["path"] = "Morrow/Content"; },
       BaseListFailure::FileUnderFile},
      {"totals disagree", [](ordered_json& d) { d["tamanho_total"] = 1; }, BaseListFailure::Total},
      {"an extra key at the top", [](ordered_json& d) { d["extra"] = 1; }, BaseListFailure::Syntax},
      {"an extra key in an entry", [&](ordered_json& d) { entry(d, 0)["extra"] = 1; },
       BaseListFailure::Syntax},
      {"a missing key", [](ordered_json& d) { d.erase("gerador"); }, BaseListFailure::Syntax},
      {"a negative size", [&](ordered_json& d) { entry(d, 0)["size"] = -1; }, BaseListFailure::Syntax},
      {"an entry as an array",
       [&](ordered_json& d) {
         // The right values in the right order are still refused: an entry must be an object with
         // named keys.
         entry(d, 0) = ordered_json::array({"Gravewind.exe", 10, std::string(64, 'a'), false});
       },
       BaseListFailure::Syntax},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh document, so changes do not pile up.
    auto doc = small_doc();
    c.change(doc);
    auto parsed = parse(doc);
    // Has to stop the test on failure, since error() may not be called on a result that holds a
    // list.
    ASSERT_FALSE(parsed) << c.name;
    EXPECT_EQ(parsed.error(), c.expected) << c.name;
  }
  EXPECT_FALSE(parse(small_doc(), 4));                 // the build input expects more entries
  EXPECT_FALSE(parse(small_doc(), 3, 4'294'967'327));  // ... or more bytes
  // Text after the document is refused, but trailing white space is fine.
  EXPECT_FALSE(parse_base_list(small_doc().dump() + " x", 3, 4'294'967'326));
  EXPECT_TRUE(parse_base_list(small_doc().dump() + " \n", 3, 4'294'967'326));

  auto duplicated = small_doc().dump();
  // Position 1 is just after the opening brace, so the key "jogo" now appears twice with the same
  // value. This is done on the text because ordered_json cannot hold a key twice. The repeat alone
  // is enough for a refusal, even though both values agree.
  duplicated.insert(1, "\"jogo\":\"Gravewind\",");
  EXPECT_FALSE(parse_base_list(duplicated, 3, 4'294'967'326));
}

}  // namespace
}  // namespace qlm::install
