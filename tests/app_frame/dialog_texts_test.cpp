#include "app/dialog_texts.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "app/dialog_tables.hpp"
#include "framework/json.hpp"

namespace qlm {
namespace {

using app::dialog_text;

const char* const kLocales[] = {"en", "pt-BR", "es", "fr", "de", "it", "pl", "ru"};

std::set<std::string> placeholders(const std::string& text) {
  std::set<std::string> out;
  // Plain placeholders and the numbers a plural message chooses by.
  static const std::regex re(R"(\{([a-z][A-Za-z]*)(?:\}|, plural,))");
  for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it) out.insert((*it)[1]);
  return out;
}

TEST(DialogTables, EveryTableParsesAndHoldsOnlyEnglishKeysWithTheSamePlaceholders) {
  const auto en = fw::Json::parse(app::dialog_table_en());
  EXPECT_EQ(en.size(), 87u);
  EXPECT_EQ(en["dialog.newAccount.game.gravewind"], "Gravewind");
  for (const char* locale : kLocales) {
    const auto table = fw::Json::parse(app::dialog_table_for(locale), nullptr, false);
    ASSERT_TRUE(table.is_object()) << locale;
    EXPECT_EQ(table.size(), en.size()) << locale;
    for (const auto& [key, value] : table.items()) {
      ASSERT_TRUE(en.contains(key)) << locale << " " << key;
      ASSERT_TRUE(value.is_string()) << locale << " " << key;
      EXPECT_EQ(placeholders(value.get<std::string>()), placeholders(en[key].get<std::string>()))
          << locale << " " << key;
    }
    // A plural message in a language with few and many forms names both, so none falls to "other".
    const bool few_and_many = std::string(locale) == "ru" || std::string(locale) == "pl";
    for (const auto& [key, value] : table.items()) {
      const std::string text = value.get<std::string>();
      if (!few_and_many || text.find(", plural,") == std::string::npos) continue;
      for (const char* arm : {"one {", "few {", "many {"})
        EXPECT_NE(text.find(arm), std::string::npos) << locale << " " << key << " " << arm;
    }
    // Every key answers in every language, through the English fallback at worst.
    for (const auto& [key, value] : en.items())
      EXPECT_FALSE(dialog_text(locale, key).empty()) << locale << " " << key;
  }
}

TEST(DialogText, ChoosesTheTableByTheExactTagAndFallsBackToEnglish) {
  EXPECT_EQ(dialog_text("en", "dialog.exit.title"), "Quit the launcher?");
  EXPECT_EQ(dialog_text("en-US", "dialog.exit.title"), "Quit the launcher?");
  EXPECT_EQ(dialog_text("pt-br", "dialog.exit.title"), "Quit the launcher?");
  EXPECT_EQ(dialog_text("ja", "dialog.exit.title"), "Quit the launcher?");
  EXPECT_EQ(dialog_text("de", "dialog.no.such.key"), "");
  EXPECT_EQ(dialog_text("pt-BR", "dialog.exit.title"), "Sair do launcher?");
  EXPECT_EQ(dialog_text("de", "dialog.exit.title"), "Launcher beenden?");
  EXPECT_EQ(dialog_text("ru", "dialog.exit.title"), "Выйти из лаунчера?");
}

TEST(FillPlaceholders, ReplacesKnownNamesOnceAndLeavesEverythingElse) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"{name} and {name} with {x}", "Ann and Ann with {x}"},
      {"a {b", "a {b"},
      {"empty {} stays", "empty {} stays"},
      {"{{name}", "{{name}"},
      {"{game} is {game}", "{name} is {name}"},  // a value is never scanned again
  };
  for (const auto& c : cases) {
    EXPECT_EQ(app::fill_dialog_placeholders(c.text, {{"name", "Ann"}, {"name", "Bob"}, {"game", "{name}"}}),
              c.expected)
        << c.text;
  }
}

TEST(FillPlaceholders, APluralMessageTakesTheArmOfTheLocalesRule) {
  const std::string days =
      "{n, plural, one {# day for {who}} few {# days (few)} many {# days (many)} other {# days}}";
  struct Case {
    const char* locale;
    const char* n;
    const char* category;
    const char* filled;
  } cases[] = {
      {"en", "1", "one", "1 day for Ann"},
      {"en", "0", "other", "0 days"},
      {"en", "2", "other", "2 days"},
      {"en", "1,001", "other", "1,001 days"},
      {"de", "1", "one", "1 day for Ann"},
      {"fr", "0", "one", "0 day for Ann"},
      {"fr", "2", "other", "2 days"},
      {"pt-BR", "0", "one", "0 day for Ann"},
      {"pt-BR", "1.000", "other", "1.000 days"},
      {"es", "1", "one", "1 day for Ann"},
      {"it", "11", "other", "11 days"},
      {"ru", "1", "one", "1 day for Ann"},
      {"ru", "21", "one", "21 day for Ann"},
      {"ru", "11", "many", "11 days (many)"},
      {"ru", "2", "few", "2 days (few)"},
      {"ru", "24", "few", "24 days (few)"},
      {"ru", "12", "many", "12 days (many)"},
      {"ru", "5", "many", "5 days (many)"},
      {"ru", "0", "many", "0 days (many)"},
      {"ru", "1.001", "one", "1.001 day for Ann"},
      {"pl", "1", "one", "1 day for Ann"},
      {"pl", "21", "many", "21 days (many)"},
      {"pl", "22", "few", "22 days (few)"},
      {"pl", "14", "many", "14 days (many)"},
      {"pl", "112", "many", "112 days (many)"},
      {"pl", "104", "few", "104 days (few)"},
      {"ja", "1", "one", "1 day for Ann"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.n);
    const std::string digits = [&] {
      std::string d;
      for (const char* p = c.n; *p; ++p)
        if (*p >= '0' && *p <= '9') d += *p;
      return d;
    }();
    EXPECT_EQ(app::plural_category(c.locale, std::stoull(digits)), c.category);
    EXPECT_EQ(app::fill_dialog_placeholders(days, {{"n", c.n}, {"who", "Ann"}}, c.locale), c.filled);
  }
  // No arm of the category: "other"; no "other" either, or a value that shows no number: the
  // message stays as it is, as an unknown placeholder does.
  EXPECT_EQ(app::fill_dialog_placeholders("{n, plural, one {# item} other {# items}}", {{"n", "5"}}, "ru"),
            "5 items");
  EXPECT_EQ(app::fill_dialog_placeholders("{n, plural, one {# item}}", {{"n", "5"}}, "en"),
            "{n, plural, one {# item}}");
  EXPECT_EQ(app::fill_dialog_placeholders("{n, plural, one {# item} other {# items}}", {{"n", "many"}}, "en"),
            "many items");
  EXPECT_EQ(app::fill_dialog_placeholders("{m, plural, one {# item} other {# items}}", {{"n", "1"}}, "en"),
            "{m, plural, one {# item} other {# items}}");
  // A # outside a plural message and a value's own braces and # are kept.
  EXPECT_EQ(
      app::fill_dialog_placeholders("#{n, plural, other {# of {v}}}", {{"n", "3"}, {"v", "{n}#"}}, "en"),
      "#3 of {n}#");
}

TEST(CleanDisplayText, KeepsVisibleClustersAndSingleSpaces) {
  struct Case {
    std::string in;
    std::size_t limit;
    std::string out;
  } cases[] = {
      {"  \t\x01 \xF0\x9F\x98\x80 ", 64, ""},  // spaces, a control character and an emoji
      {"  Realm   of\tthe  North ", 64, "Realm of the North"},
      {std::string(100, 'a'), 64, std::string(64, 'a')},
      {"\xE2\x80\x8B\xE2\x80\x8C", 40, ""},  // zero-width characters only
      {"\xCC\x81"
       "abc",
       64, "abc"},  // a lone combining mark is dropped
      {"e\xCC\x81\xCC\x82\xCC\x83\xCC\x84", 64,
       "e\xCC\x81\xCC\x82"},  // at most three code points per cluster
      {"ab cd", 3, "ab "},    // a space written as the limit is reached stays
      {"say \"hi\" `now`", 64, "say hi now"},
  };
  for (const auto& c : cases) EXPECT_EQ(app::clean_display_text(c.in, c.limit), c.out) << c.in;
}

TEST(KeepPrintableChars, DropsControlFormatAndLineSeparatorsAndCuts) {
  EXPECT_EQ(app::keep_printable_chars("a\tb\nc\xE2\x80\x8B"
                                      "d\xE2\x80\xA8"
                                      "e \xE2\x82\xAC!",
                                      64),
            "abcde \xE2\x82\xAC!");
  EXPECT_EQ(app::keep_printable_chars(std::string(500, 'x'), 400), std::string(400, 'x'));
}

TEST(JoinAccountNames, FiveNamesThenAnEllipsis) {
  EXPECT_EQ(app::join_account_names({"a", "b", "c", "d", "e"}), "a, b, c, d, e");
  EXPECT_EQ(app::join_account_names({"a", "b", "c", "d", "e", "f", "g"}), "a, b, c, d, e, \xE2\x80\xA6");
  EXPECT_EQ(app::join_account_names({" ", "\x01", "a", " b "}), "a,  b ");
}

TEST(HasNonLatinLetters, FlagsCyrillicAndGreekButNotAccentedLatin) {
  EXPECT_TRUE(app::has_non_latin_letters("Re\xD0\xB0lm"));         // Cyrillic a
  EXPECT_TRUE(app::has_non_latin_letters("\xCE\xB1"));             // Greek alpha
  EXPECT_FALSE(app::has_non_latin_letters("caf\xC3\xA9"));         // U+00E9
  EXPECT_FALSE(app::has_non_latin_letters("\xE1\xBB\x85"));        // U+1EC5
  EXPECT_FALSE(app::has_non_latin_letters("plain \xE2\x82\xAC"));  // a symbol is no letter
}

TEST(DialogBuilders, RealmKeyCleansNamesAndAddsTheNonLatinNote) {
  auto plain = app::realm_key_dialog_text("en", "  My   Realm ", {std::string("Bob"), "KEY-1"}, false);
  EXPECT_EQ(plain.title, "Join this realm?");
  EXPECT_TRUE(plain.body.starts_with("Realm: \"My Realm\"\nHost key: KEY-1\nHost: \"Bob\"\n"));
  EXPECT_EQ(plain.confirm, "Join realm");
  EXPECT_EQ(plain.cancel, "Cancel");
  EXPECT_EQ(plain.body.find("Warning"), std::string::npos);
  auto no_host = app::realm_key_dialog_text("en", "R", {std::string("\xE2\x80\x8B"), "K"}, true);
  EXPECT_EQ(no_host.title, "Trust the new host?");
  EXPECT_NE(no_host.body.find("New host: \"(no name given)\""), std::string::npos);
  auto cyrillic = app::realm_key_dialog_text("en", "P\xD0\xB0ris", {std::nullopt, "K"}, false);
  EXPECT_TRUE(cyrillic.body.ends_with("\n\n" + dialog_text("en", "dialog.realmKey.nonLatinNote")));
}

TEST(DialogBuilders, NewAccountNeedsAGameNameAndFoldersAreCut) {
  auto texts = app::new_account_dialog_text("en", "gravewind");
  ASSERT_TRUE(texts);
  EXPECT_EQ(texts->title, "Create a new Gravewind account?");
  EXPECT_EQ(texts->cancel, "I already have an account");
  EXPECT_FALSE(app::new_account_dialog_text("en", "unknown-game"));

  const std::string long_path = "/" + std::string(499, 'p');
  EXPECT_NE(app::game_folder_dialog_text("en", long_path).body.find(long_path), std::string::npos);
  const auto hint = app::folder_hint_dialog_text("en", long_path);
  EXPECT_EQ(hint.body.find(long_path), std::string::npos);
  EXPECT_NE(hint.body.find(long_path.substr(0, 400)), std::string::npos);
  EXPECT_EQ(hint.confirm, "");
  const auto fix = app::folder_fix_dialog_text("en", "/g", {"u1"}, "owner", true);
  EXPECT_NE(fix.body.find("Who can change it: u1.\nOwner of the folder: owner."), std::string::npos);
  EXPECT_NE(fix.body.find("full control, and you become the owner of the folder."), std::string::npos);
  const auto manual = app::folder_manual_dialog_text("en", "/g", app::FolderFixReason::owner, {"x"});
  EXPECT_NE(manual.body.find("It belongs to another account (x), which can change it."), std::string::npos);
  EXPECT_EQ(manual.confirm, "Choose another folder");
  EXPECT_EQ(app::exit_confirm_dialog_text("fr").cancel, dialog_text("fr", "dialog.common.cancel"));
}

}  // namespace
}  // namespace qlm
