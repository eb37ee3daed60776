/*
 * Checks how a typed server address becomes its normal form or a coded refusal, and how list
 * entries lead to the backend in use. Typed input is cleaned up, while a stored address must
 * already be in normal form and must not be the official one. The backend functions have three
 * outcomes: an error, an empty value when no local backend applies, or the backend itself.
 */
#include "servers/server_address.hpp"

#include <gtest/gtest.h>

#include "support/temp_folder.hpp"

namespace qlm::servers {
namespace {

// One field serves both outcomes: codes start with CORE_ and normal forms with http, so they
// cannot be mixed up.
struct AddressCase {
  std::string input;
  std::string expected;  // the normal form, or the code
};

// Which code comes back depends on the stage that refuses. Port 0 parses and is then out of range,
// while 70000 does not fit a port at all and fails as an invalid address. Likewise a user name,
// path, query or fragment is a matter of shape, and spaces inside the address are refused as
// characters before the host is looked at.
TEST(ServerAddress, NormalFormsAndRefusals) {
  // Outer blanks, upper case, a single closing slash and the default port 443 disappear; other
  // ports stay. Plain http is for loopback only, judged on the parsed host: 0x7f.0.0.1 passes
  // because it is 127.0.0.1. Multicast, broadcast and unspecified addresses are refused, but
  // [ff::1] is fine, since its first group is 00ff and multicast needs ff00 to ffff. A host label
  // may have 63 characters, not 64.
  const AddressCase cases[] = {
      {"  HTTPS://Realm.Example.COM/  ", "https://realm.example.com"},
      {"https://realm.example.com:443", "https://realm.example.com"},
      {"https://realm.example.com:8443", "https://realm.example.com:8443"},
      {"https://realm.example.com:0", "CORE_SERVERS_PORT_RANGE"},
      {"https://realm.example.com:70000", "CORE_SERVERS_ADDRESS_INVALID"},
      {"realm.example.com", "CORE_SERVERS_ADDRESS_HTTPS"},
      {"ftp://realm.example.com", "CORE_SERVERS_ONLY_HTTPS"},
      {"://realm.example.com", "CORE_SERVERS_ONLY_HTTPS"},
      {"https://realm.example.com//", "CORE_SERVERS_ADDRESS_SHAPE"},
      {"https://", "CORE_SERVERS_ADDRESS_NO_HOST"},
      {"https:///", "CORE_SERVERS_ADDRESS_NO_HOST"},
      {"http://localhost:3000", "http://localhost:3000"},
      {"http://LOCALHOST:3000/", "http://localhost:3000"},
      {"http://127.0.0.1:3000", "http://127.0.0.1:3000"},
      {"http://[::1]:3000", "http://[::1]:3000"},
      {"http://[0:0:0:0:0:0:0:1]:3000", "http://[::1]:3000"},
      {"http://0x7f.0.0.1:3000", "http://127.0.0.1:3000"},
      {"http://192.168.1.20:3000", "CORE_SERVERS_ONLY_HTTPS_LOOPBACK"},
      {"https://192.168.1.20:3000", "https://192.168.1.20:3000"},
      {"https://224.0.0.1", "CORE_SERVERS_IP_INVALID"},
      {"https://239.255.255.255", "CORE_SERVERS_IP_INVALID"},
      {"https://0.0.0.0", "CORE_SERVERS_IP_INVALID"},
      {"https://255.255.255.255", "CORE_SERVERS_IP_INVALID"},
      {"https://[ff02::1]", "CORE_SERVERS_IP_INVALID"},
      {"https://[::]", "CORE_SERVERS_IP_INVALID"},
      {"https://[ff::1]", "https://[ff::1]"},
      {"https://-realm.example.com", "CORE_SERVERS_HOST_INVALID"},
      {"https://realm.example.com.", "CORE_SERVERS_HOST_INVALID"},
      {"https://" + std::string(64, 'a') + ".example.com", "CORE_SERVERS_HOST_INVALID"},
      {"https://" + std::string(63, 'a') + ".example.com",
       "https://" + std::string(63, 'a') + ".example.com"},
      {"https://realm_x.example.com", "CORE_SERVERS_HOST_INVALID"},
      {"https://user@realm.example.com", "CORE_SERVERS_ADDRESS_SHAPE"},
      {"https://user:pw@realm.example.com", "CORE_SERVERS_ADDRESS_SHAPE"},
      {"https://realm.example.com/path", "CORE_SERVERS_ADDRESS_SHAPE"},
      {"https://realm.example.com?x=1", "CORE_SERVERS_ADDRESS_SHAPE"},
      {"https://realm.example.com#top", "CORE_SERVERS_ADDRESS_SHAPE"},
      {"https://realm.example.com\\x", "CORE_SERVERS_ADDRESS_SHAPE"},
      {"https://realm .example.com", "CORE_SERVERS_ADDRESS_CHARS"},
      {"https://realm\t.example.com", "CORE_SERVERS_ADDRESS_CHARS"},
      {"https://realm\xC2\xA0.example.com", "CORE_SERVERS_ADDRESS_CHARS"},
      {"https://realm.example.com\xE3\x80\x80x", "CORE_SERVERS_ADDRESS_CHARS"},
      {"https://" + std::string(293, 'a'), "CORE_SERVERS_ADDRESS_CHARS"},
      {"", "CORE_SERVERS_ENTER_ADDRESS"},
      {" \t ", "CORE_SERVERS_ENTER_ADDRESS"},
      {"https://[1:2", "CORE_SERVERS_ADDRESS_INVALID"},
      {"https://exa%00mple.com", "CORE_SERVERS_ADDRESS_INVALID"},
      // International names go to their IDNA form; a broken punycode label does not parse.
      {"https://Bücher.example", "https://xn--bcher-kva.example"},
      {"https://\xE5\x85\xAC\xE4\xBC\x9A.example", "https://xn--6oq69c.example"},
      {"https://xn--.example", "CORE_SERVERS_ADDRESS_INVALID"},
      {"https://\xE2\x92\x88.example", "CORE_SERVERS_ADDRESS_INVALID"},
      {"https://a..b.example", "CORE_SERVERS_HOST_INVALID"},
  };
  for (const auto& c : cases) {
    auto got = normalize_server_address(c.input);
    EXPECT_EQ(got ? *got : got.error().text(), c.expected) << c.input;
  }
}

TEST(ServerAddress, ThreeHundredCharactersIsTheLimit) {
  // No valid host is that long, so at the limit the host rule speaks; past it the length rule.
  const std::string at_limit = "https://" + std::string(292, 'a');
  EXPECT_EQ(normalize_server_address(at_limit).error().text(), "CORE_SERVERS_HOST_INVALID");
  EXPECT_EQ(normalize_server_address(at_limit + "a").error().text(), "CORE_SERVERS_ADDRESS_CHARS");
  // Counted in characters, not bytes.
  std::string umlauts = "https://";
  // Each of these takes two bytes, so the address has 300 characters but 592 bytes.
  for (int i = 0; i < 292; ++i) umlauts += "\xC3\xBC";
  // It is still refused, as the label is far too long; only the length code is ruled out.
  EXPECT_NE(normalize_server_address(umlauts).error().text(), "CORE_SERVERS_ADDRESS_CHARS");
}

// The official address comes from the environment, so each test sets or clears the variable before
// it asks.
class OfficialAddress : public ::testing::Test {
 protected:
  test::EnvGuard env_;
};

TEST_F(OfficialAddress, PlainHttpOfficialMatchesNothing) {
  env_.unset("QLM_GAME_BACKEND_URL");
  EXPECT_EQ(official_backend_address(), "http://127.0.0.1:3000");
  // With plain http the official address does not even match itself.
  EXPECT_FALSE(is_official_address("http://127.0.0.1:3000"));
}

TEST_F(OfficialAddress, HttpsOfficialMatchesItsNormalForm) {
  // The configured value is normalized before it is compared: case, port 443 and the closing slash
  // drop out. Port 8443 makes it a different server.
  env_.set("QLM_GAME_BACKEND_URL", "https://Play.Example.com:443/");
  EXPECT_TRUE(is_official_address("https://play.example.com"));
  EXPECT_FALSE(is_official_address("https://play.example.com:8443"));
  ServerEntry local{"lan", ServerKind::local, "LAN", "https://play.example.com", {}, {}, {}};
  // The check also covers entries already in the list, not just newly typed addresses.
  EXPECT_EQ(local_server_backend(local).error().text(), "CORE_SERVERS_OFFICIAL_ADDRESS");
}

TEST(ServerAddress, LocalBackendOfEntries) {
  ServerEntry local{"lan-1", ServerKind::local, "LAN", "https://lan.example.com", {}, {}, {}};
  auto backend = local_server_backend(local);
  // Both layers are checked before the double dereference: the result may be an error, and a good
  // result may hold no backend.
  ASSERT_TRUE(backend && *backend);
  EXPECT_EQ(**backend, (LocalServerBackend{"lan-1", "https://lan.example.com"}));

  ServerEntry upper = local;
  // As typed input this would simply be lower-cased; in a stored entry it is an error.
  upper.backend_url = "https://LAN.example.com";
  EXPECT_EQ(local_server_backend(upper).error().text(), "CORE_SERVERS_INVALID_ADDRESS");
  ServerEntry bad_id = local;
  bad_id.id = "Lan";
  EXPECT_EQ(local_server_backend(bad_id).error().text(), "CORE_SERVERS_INVALID_ID");
  ServerEntry realm{"r", ServerKind::ashveil_realm, "R", {}, "ember-hold", {}, {}};
  ASSERT_TRUE(local_server_backend(realm));
  // A realm is a valid entry without a local backend, so the result is empty rather than an error.
  EXPECT_FALSE(*local_server_backend(realm));
}

TEST(ServerAddress, SelectedBackendFollowsTheEffectiveSelection) {
  StoredServers list;
  list.servers.push_back({"lan", ServerKind::local, "LAN", "http://localhost:3001", {}, {}, {}});
  list.servers.push_back({"realm", ServerKind::ashveil_realm, "Realm", {}, "ember-hold", {}, {}});
  list.selected_id = "gone";  // names no entry: the official server counts as selected
  // Without an expected id there is nothing to compare, and the official server has no local
  // backend.
  EXPECT_FALSE(*selected_local_backend(list, std::nullopt));
  EXPECT_FALSE(*selected_local_backend(list, "official"));
  // The entry exists but is not the one in effect. A caller that still believes in it gets an
  // error, not the backend of another server.
  EXPECT_EQ(selected_local_backend(list, "lan").error().text(), "CORE_SERVERS_SELECTED_CHANGED");
  list.selected_id = "lan";
  EXPECT_EQ((*selected_local_backend(list, "lan"))->server_id, "lan");
  list.selected_id = "realm";
  // A selected realm gives an empty result, like the official server.
  EXPECT_FALSE(*selected_local_backend(list, std::nullopt));
}

}  // namespace
}  // namespace qlm::servers
