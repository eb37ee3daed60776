/*
 * Checks how the document of pinned module bases is loaded, searched and used to derive a social
 * base. Loading normalises the URLs and skips entries without a base, but a single invalid entry
 * discards the whole list, so callers get either a fully valid list or an empty one. The lookups
 * then work on that list, directly or through ModulesState.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "game_modules/modules_state.hpp"
#include "game_modules/pinned_bases.hpp"

namespace qlm::game_modules {
namespace {

using nlohmann::json;

// The base is taken as json rather than text so that a test can pass null.
json entry(const char* contract, json base, const char* auth, const char* game = "gravewind") {
  return json{{"game", game}, {"contract", contract}, {"base", std::move(base)}, {"auth", auth}};
}

std::string document(json entries) { return json{{"bases", std::move(entries)}}.dump(); }

// The origin given here has capitals and a trailing slash, and neither may show in the result. The
// order of the three entries is checked as well.
TEST(PinnedBases, TheBuiltInDocumentGivesThreeBasesWithoutTrailingSlashes) {
  const auto bases = load_pinned_module_bases(builtin_module_bases_document("https://Play.Example.NET/"));
  ASSERT_EQ(bases.size(), 3u);
  EXPECT_EQ(bases[0], (PinnedBase{"gravewind", "news.v1", "https://play.example.net/launcher/v1"}));
  EXPECT_EQ(bases[1], (PinnedBase{"gravewind", "social.v1", "https://play.example.net/launcher/v1/social"}));
  EXPECT_EQ(bases[2], (PinnedBase{"gravewind", "gamename.v1", "https://play.example.net/launcher/v1"}));
  // A loopback origin with a port, as the tests use.
  const auto local = load_pinned_module_bases(builtin_module_bases_document("https://127.0.0.1:4443"));
  ASSERT_EQ(local.size(), 3u);
  EXPECT_EQ(local[1].base, "https://127.0.0.1:4443/launcher/v1/social");
}

TEST(PinnedBases, NormalisesAndSkipsEntriesWithoutABase) {
  const auto bases =
      load_pinned_module_bases(document({entry("news.v1", "https://HOST.example:443/a/b///", "none"),
                                         entry("social.v1", nullptr, "module-session"),
                                         entry("gamename.v1", "https://host.example/g", "module-session")}));
  ASSERT_EQ(bases.size(), 2u);
  EXPECT_EQ(bases[0].base, "https://host.example/a/b");
  EXPECT_EQ(bases[1].contract, "gamename.v1");
  // Absent is the same as null.
  json absent = entry("news.v1", nullptr, "none");
  absent.erase("base");
  EXPECT_TRUE(load_pinned_module_bases(document({absent})).empty());
  EXPECT_EQ(load_pinned_module_bases(
                document({absent, entry("social.v1", "https://h.example/s", "module-session")}))
                .size(),
            1u);
}

// Many cases put a faulty entry next to a good one, which shows that the good one is discarded too
// and not merely the fault skipped.
TEST(PinnedBases, AnyFaultEmptiesTheWholeList) {
  const json good = entry("news.v1", "https://h.example/v1", "none");
  json extra_member = good;
  extra_member["note"] = "x";
  // The rules covered are strict JSON shape, no unknown or repeated members, known games and
  // contracts, one entry per game and contract, and an https base without user info, query or
  // fragment. Auth is tied to the contract: "none" for news.v1, "module-session" for social.v1 and
  // gamename.v1. Repeated members are written as raw text because a json object cannot hold the
  // same key twice.
  const std::string cases[] = {
      "not json",
      "{}",
      R"({"bases":[],"other":1})",
      R"({"bases":[],"bases":[]})",
      R"({"bases":{}})",
      document({good, entry("news.v1", "https://other.example/v1", "none")}),
      document({entry("news.v1", nullptr, "none"), good}),  // the pair stays seen without a base
      document({good, entry("news.v1", "https://h.example", "none", "othergame")}),
      document({good, entry("chat.v1", "https://h.example", "none")}),
      document({good, entry("social.v1", "https://h.example/s", "none")}),
      document({good, entry("gamename.v1", "https://h.example/s", "none")}),
      document({entry("news.v1", "https://h.example/v1", "module-session")}),
      document({entry("news.v1", "http://h.example/v1", "none")}),
      document({entry("news.v1", "https://user@h.example/v1", "none")}),
      document({entry("news.v1", "https://user:pw@h.example/v1", "none")}),
      document({entry("news.v1", "https://h.example/v1?x=1", "none")}),
      document({entry("news.v1", "https://h.example/v1#top", "none")}),
      document({entry("news.v1", "not a url", "none")}),
      document({extra_member}),
      R"({"bases":[{"game":"gravewind","game":"gravewind","contract":"news.v1","base":null,"auth":"none"}]})",
      R"({"bases":[["gravewind","news.v1",null,"none"]]})",
  };
  for (const auto& text : cases) EXPECT_TRUE(load_pinned_module_bases(text).empty()) << text;
}

// Game and contract are compared with regard to case, and a miss gives a null pointer, which
// callers must check before use.
TEST(PinnedBases, LookUpTakesTheFirstExactMatch) {
  const auto bases = load_pinned_module_bases(builtin_module_bases_document("https://h.example"));
  ASSERT_NE(find_pinned_base(bases, "gravewind", "social.v1"), nullptr);
  EXPECT_EQ(find_pinned_base(bases, "Gravewind", "social.v1"), nullptr);
  EXPECT_EQ(find_pinned_base(bases, "gravewind", "social.V1"), nullptr);
}

// The pinned social base is returned only when it equals the given news base plus "/social". A
// trailing slash on the news base is tolerated, but a parent path or another host gives nothing.
TEST(PinnedBases, SocialBaseMustSitAtTheNewsBase) {
  ModulesState modules(load_pinned_module_bases(builtin_module_bases_document("https://h.example")));
  EXPECT_EQ(pinned_social_base(modules, "https://h.example/launcher/v1/"),
            "https://h.example/launcher/v1/social");
  EXPECT_EQ(pinned_social_base(modules, "https://h.example/launcher/v1"),
            "https://h.example/launcher/v1/social");
  EXPECT_EQ(pinned_social_base(modules, "https://h.example/launcher"), std::nullopt);
  EXPECT_EQ(pinned_social_base(modules, "https://other.example/launcher/v1"), std::nullopt);
  ModulesState other(load_pinned_module_bases(
      document({entry("news.v1", "https://h.example/v1", "none"),
                entry("social.v1", "https://h.example/x/social", "module-session")})));
  EXPECT_EQ(pinned_social_base(other, "https://h.example/v1"), std::nullopt);
  // With an empty list, as a faulty document leaves behind, there is no social base for any news
  // base.
  ModulesState none({});
  EXPECT_EQ(pinned_social_base(none, "https://h.example/v1"), std::nullopt);
}

}  // namespace
}  // namespace qlm::game_modules
