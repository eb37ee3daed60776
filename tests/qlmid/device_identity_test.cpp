/*
 * Covers what the launcher keeps in the credential store between runs: a device id, a list of
 * device tokens by email address, and the entry names that bind them to one service host. Most
 * tests go through a saved-session store laid over an in-memory one whose load, save and remove
 * can be made to fail. This separates three states the code must treat differently: an entry that
 * is absent, one whose text is malformed, and one that cannot be read at all. Only the first two
 * may lead to a new value being written.
 */
#include "qlmid/device_identity.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <thread>

#include "client_harness.hpp"
#include "fakes/account_service.hpp"
#include "support/latch.hpp"

namespace qlm::qlmid {
namespace {

using platform::SecretText;

std::string device_token() { return fakes::random_service_token("qlmd_"); }

// The test and the store share one credential store object, so flipping a failure flag takes
// effect on the store's next call.
struct StoreFixture : ::testing::Test {
  std::shared_ptr<testing::FaultyCredentialStore> credentials =
      std::make_shared<testing::FaultyCredentialStore>();
  CredentialSavedSessionStore store{"https://id.quillmor.net", credentials};

  // Returns the addresses in stored order, newest first. The list is used without checking the
  // load, so call this only while loading works.
  std::vector<std::string> emails() {
    std::vector<std::string> out;
    const auto list = load_device_tokens(store);
    for (const auto& entry : *list) out.push_back(entry.email);
    return out;
  }
};

TEST_F(StoreFixture, DeviceIdIsMadeOnceAndKept) {
  const auto first = load_or_create_device_id(store);
  EXPECT_TRUE(first.persisted);
  EXPECT_TRUE(is_device_id_form(first.device_id));
  // Positions 14 and 19 hold the version and variant digits of a random UUID: the first is 4, the
  // second one of 8, 9, a or b.
  EXPECT_EQ(first.device_id[14], '4');
  EXPECT_NE(std::string("89ab").find(first.device_id[19]), std::string::npos);
  EXPECT_EQ(load_or_create_device_id(store).device_id, first.device_id);

  // This id has the right shape but upper-case digits, so it counts as malformed and is replaced
  // by a new one.
  ASSERT_TRUE(store.save(SavedSessionKind::DeviceId,
                         SecretText(std::string_view("ABCDEF01-2345-4789-8BCD-EF0123456789"))));
  const auto replaced = load_or_create_device_id(store);
  EXPECT_NE(replaced.device_id, "ABCDEF01-2345-4789-8BCD-EF0123456789");
  EXPECT_TRUE(is_device_id_form(replaced.device_id));

  // A failed load yields an id for this run only and writes nothing. Saving it would overwrite an
  // id that may be perfectly good once the store can be read again.
  credentials->fail_load = true;
  const auto unread = load_or_create_device_id(store);
  EXPECT_FALSE(unread.persisted);
  credentials->fail_load = false;
  EXPECT_EQ(load_or_create_device_id(store).device_id,
            replaced.device_id);  // the unreadable entry was left alone

  // With the entry gone and saving broken, the caller still gets an id, marked as not persisted.
  credentials->fail_save = true;
  ASSERT_TRUE(store.clear(SavedSessionKind::DeviceId));
  EXPECT_FALSE(load_or_create_device_id(store).persisted);
}

// The form check looks at length, dash positions and lower-case hex digits, not at version or
// variant: the accepted id has c at position 14 and 0 at position 19. The third id has the full 36
// characters with its dashes misplaced, the fourth is one short, and the last ends in g.
TEST(DeviceIdForm, Table) {
  EXPECT_TRUE(is_device_id_form("01234567-89ab-cdef-0123-456789abcdef"));
  EXPECT_FALSE(is_device_id_form("01234567-89AB-cdef-0123-456789abcdef"));
  EXPECT_FALSE(is_device_id_form("0123456789ab-cdef-0123-456789abcdef-"));
  EXPECT_FALSE(is_device_id_form("01234567-89ab-cdef-0123-456789abcde"));
  EXPECT_FALSE(is_device_id_form("01234567-89ab-cdef-0123-456789abcdeg"));
}

TEST(DeviceId, ConcurrentFirstCallersAgree) {
  testing::ClientHarness h;
  constexpr int callers = 16;
  // The latch holds the threads until all 16 have arrived, so their first calls overlap as much as
  // possible. Each thread writes only its own element of the vector, which therefore needs no
  // lock.
  test::Latch start(callers);
  std::vector<std::string> seen(callers);
  std::vector<std::thread> threads;
  for (int i = 0; i < callers; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      seen[static_cast<std::size_t>(i)] = h.client->device_id().device_id;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), 1u);
  // Equal ids alone would not show that creation ran once; a single save does, and the stored
  // value must be the one that every caller received.
  EXPECT_EQ(h.credentials->saves.load(), 1);
  EXPECT_EQ(h.saved(SavedSessionKind::DeviceId), seen[0]);
}

TEST(DeviceName, FromTheEnvironment) {
  struct Case {
    const char* computer;
    const char* host;
    std::optional<std::string> expected;
  };
  // The table keeps a pointer into this string, so it must outlive the loop.
  const std::string seventy(70, 'x');
  // COMPUTERNAME wins whenever it is set, even if it is blank. The name is trimmed, control
  // characters are dropped, and 70 characters are cut to 64. The literal with \x01 is split
  // because the hex escape would otherwise take in the following c.
  const Case cases[] = {
      {seventy.c_str(), "host", std::string(64, 'x')},
      {"    ", "host", std::nullopt},  // only white space: no name, HOSTNAME not consulted
      {nullptr, " my-box ", "my-box"},
      {"a\tb\x01"
       "c",
       nullptr, "abc"},
      {nullptr, nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    // The environment belongs to the whole process, so each case sets or unsets both variables and
    // the test clears them at the end.
    c.computer ? ::setenv("COMPUTERNAME", c.computer, 1) : ::unsetenv("COMPUTERNAME");
    c.host ? ::setenv("HOSTNAME", c.host, 1) : ::unsetenv("HOSTNAME");
    EXPECT_EQ(device_name(), c.expected) << (c.computer ? c.computer : "<unset>");
  }
  ::unsetenv("COMPUTERNAME");
  ::unsetenv("HOSTNAME");
  // Without a device name the record leaves the key out; it does not write null or an empty
  // string.
  const auto record = device_record({"01234567-89ab-cdef-0123-456789abcdef", true}, std::nullopt);
  EXPECT_EQ(record.dump(), R"({"id":"01234567-89ab-cdef-0123-456789abcdef","platform":"windows"})");
}

TEST_F(StoreFixture, TokenListRules) {
  for (const char* email : {"a@x.test", "b@x.test", "c@x.test", "d@x.test", "e@x.test"}) {
    EXPECT_TRUE(remember_device_token(store, email, SecretText(device_token())));
  }
  EXPECT_EQ(emails(), (std::vector<std::string>{"e@x.test", "d@x.test", "c@x.test", "b@x.test"}));
  const SecretText again(device_token());
  EXPECT_TRUE(remember_device_token(store, "  C@X.Test ", again));
  EXPECT_EQ(emails(), (std::vector<std::string>{"c@x.test", "e@x.test", "d@x.test", "b@x.test"}));
  EXPECT_EQ(device_token_for_email(store, "c@x.TEST")->reveal(), again.reveal());

  // The bad tokens have, in turn, the first character missing, one character too many, another
  // prefix, and a plus sign after the first 47 characters.
  for (const std::string& bad : {device_token().substr(1), device_token() + "A",
                                 "qlmr_" + device_token().substr(5), device_token().substr(0, 47) + "+"}) {
    EXPECT_FALSE(remember_device_token(store, "f@x.test", SecretText(bad))) << bad;
  }
  EXPECT_FALSE(remember_device_token(store, "   ", SecretText(device_token())));

  const int saves_before = credentials->saves.load();
  forget_device_token(store, "nobody@x.test");
  EXPECT_EQ(credentials->saves.load(), saves_before);  // nothing written
  for (const char* email : {"c@x.test", "e@x.test", "d@x.test", "b@x.test"})
    forget_device_token(store, email);
  // Reads the entry below the store under test, because an empty list and a missing entry could
  // look alike from above.
  auto gone = credentials->inner->load(
      credential_service_name,
      credential_user_name(SavedSessionKind::DeviceTokens, "https://id.quillmor.net"));
  ASSERT_TRUE(gone);
  EXPECT_FALSE(*gone);  // the entry is deleted, never written empty
}

TEST_F(StoreFixture, LongAddressesAndUnreadableLists) {
  // Addresses this long reach a size limit before the limit of four entries. The older entry is
  // dropped to make room, but the newest stays even when it is too long by itself.
  const std::string long_local(1000, 'l');
  EXPECT_TRUE(remember_device_token(store, long_local + "1@x.test", SecretText(device_token())));
  EXPECT_EQ(emails().size(), 1u);  // a single over-long entry is kept
  EXPECT_TRUE(remember_device_token(store, long_local + "2@x.test", SecretText(device_token())));
  EXPECT_EQ(emails(), std::vector<std::string>{long_local + "2@x.test"});

  const std::string good = device_token();
  // Writes the text directly, past the checks made when a token is remembered, so that malformed
  // lists can be stored. The assertion inside leaves only the lambda, not the test.
  const auto write_raw = [&](const std::string& text) {
    ASSERT_TRUE(store.save(SavedSessionKind::DeviceTokens, SecretText(text)));
  };
  // Damage to one entry costs only that entry, and an unknown member such as "extra" does no harm.
  write_raw(R"([{"email":"a@x.test","token":")" + good +
            R"(","extra":1},{"email":"b@x.test","token":"short"}])");
  EXPECT_EQ(emails(), std::vector<std::string>{"a@x.test"});  // malformed token dropped
  write_raw(R"([{"email":"a@x.test","email":"b@x.test","token":")" + good + R"("}])");
  EXPECT_TRUE(emails().empty());  // a key twice: the whole list is unreadable
  write_raw("not json");
  EXPECT_TRUE(emails().empty());

  // Unreadable text loads as an empty list, but a failing store is an error. Remembering a token
  // must then fail too, since it would have to build on a list it has not seen.
  credentials->fail_load = true;
  EXPECT_FALSE(load_device_tokens(store));
  EXPECT_FALSE(remember_device_token(store, "a@x.test", SecretText(good)));
  EXPECT_FALSE(device_token_for_email(store, "a@x.test"));
}

// A mask shows one leading character, with or without stars after it, so "ja**" is refused
// although jane begins with ja. Case and outer spaces are ignored, the domain must match in full,
// and a mask lacking the domain or the first character matches nothing.
TEST_F(StoreFixture, MaskedAddressMatching) {
  EXPECT_TRUE(matches_masked_email(" J***@Example.test ", "jane@example.test"));
  EXPECT_TRUE(matches_masked_email("j@example.test", "jane@example.test"));
  EXPECT_FALSE(matches_masked_email("ja**@example.test", "jane@example.test"));
  EXPECT_FALSE(matches_masked_email("j***@other.test", "jane@example.test"));
  EXPECT_FALSE(matches_masked_email("k***@example.test", "jane@example.test"));
  EXPECT_FALSE(matches_masked_email("j***", "jane@example.test"));
  EXPECT_FALSE(matches_masked_email("@example.test", "jane@example.test"));

  const SecretText jane(device_token());
  ASSERT_TRUE(remember_device_token(store, "jane@example.test", jane));
  EXPECT_EQ(unique_device_token_match(store, "J***@example.test")->reveal(), jane.reveal());
  // Adding john makes the mask ambiguous. No token is returned then, because picking one could
  // present a token that belongs to another account.
  ASSERT_TRUE(remember_device_token(store, "john@example.test", SecretText(device_token())));
  EXPECT_FALSE(unique_device_token_match(store, "j***@example.test"));  // two match: none
}

// Spellings of one https host must share an entry: case, path and the default port 443 make no
// difference, while another port gives a separate name. A base that is not a URL is lower-cased
// and stripped, so "Not A URL/..!" loses its spaces, slash and exclamation mark but keeps the
// dots.
TEST(CredentialUserName, BoundToTheServiceHost) {
  struct Case {
    std::string base;
    std::string expected;
  };
  const Case cases[] = {
      {"https://ID.Quillmor.NET", "qlmid-refresh-token@id.quillmor.net"},
      {"https://id.quillmor.net/", "qlmid-refresh-token@id.quillmor.net"},
      {"https://id.quillmor.net/some/path", "qlmid-refresh-token@id.quillmor.net"},
      {"https://id.quillmor.net:443", "qlmid-refresh-token@id.quillmor.net"},
      {"https://id.quillmor.net:8443", "qlmid-refresh-token@id.quillmor.net:8443"},
      {"http://127.0.0.1:5000", "qlmid-refresh-token@127.0.0.1:5000"},
      {"Not A URL/..!", "qlmid-refresh-token@notaurl.."},
      {"", "qlmid-refresh-token@"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(credential_user_name(SavedSessionKind::RefreshToken, c.base), c.expected) << c.base;
  }
  EXPECT_EQ(credential_user_name(SavedSessionKind::DeviceId, "https://a.b"), "qlmid-device-id@a.b");
  EXPECT_EQ(credential_user_name(SavedSessionKind::DeviceTokens, "https://a.b"), "qlmid-device-tokens@a.b");
}

TEST_F(StoreFixture, StoreOperationsAndFaults) {
  // The outer result says that the read worked and the inner optional is empty, so a missing entry
  // is not an error.
  EXPECT_FALSE(*store.load(SavedSessionKind::RefreshToken));  // never written: none
  EXPECT_TRUE(store.clear(SavedSessionKind::RefreshToken));   // never written: success
  ASSERT_TRUE(store.save(SavedSessionKind::RefreshToken, SecretText(std::string_view("tok"))));
  EXPECT_EQ((*store.load(SavedSessionKind::RefreshToken))->reveal(), "tok");
  credentials->fail_load = true;
  credentials->fail_save = true;
  credentials->fail_remove = true;
  // All three operations report the same client error, and the store's own message, such as
  // "injected load failure", does not reach the caller.
  const auto store_error = account_error_from_message("CLIENT_STORE");
  EXPECT_EQ(store.load(SavedSessionKind::RefreshToken).error(), store_error);
  EXPECT_EQ(store.save(SavedSessionKind::RefreshToken, SecretText()).error(), store_error);
  EXPECT_EQ(store.clear(SavedSessionKind::RefreshToken).error(), store_error);
}

}  // namespace
}  // namespace qlm::qlmid
