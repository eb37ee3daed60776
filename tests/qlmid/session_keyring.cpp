// The account client with its saved session in a real Secret Service.
#include <gtest/gtest.h>

#include "client_harness.hpp"

namespace qlm::qlmid {
namespace {

// Follows one refresh token through the system store: saved at sign-in, read by a second client,
// removed at sign-out. The entry's user name is made from the kind and the service address, so
// both clients must use the same base.
TEST(AccountSessionKeyring, SignInRestartRestoreAndSignOut) {
  fakes::AccountServiceFake fake;
  const std::string base = fake.base_url();
  auto keyring = platform::make_system_credential_store();

  auto client = testing::make_client(base, keyring);
  ASSERT_TRUE(client->device_id().persisted);
  ASSERT_TRUE(client->adopt_new_session(testing::session_from(fake.issue_session("acc-1"))));
  auto saved =
      keyring->load(credential_service_name, credential_user_name(SavedSessionKind::RefreshToken, base));
  // The outer value tells whether the store could be read, the inner one whether an entry exists.
  ASSERT_TRUE(saved && *saved);
  EXPECT_TRUE(fake.refresh_token_valid(std::string((*saved)->reveal())));

  // A new store object as well, so the token can reach this client only through the system store.
  client = testing::make_client(base, platform::make_system_credential_store());  // a later run
  auto restored = client->restore_session();
  ASSERT_TRUE(restored && *restored) << (restored ? "signed out" : restored.error().code);
  EXPECT_EQ((*restored)->account.account_id, "acc-1");

  client->logout();
  auto gone =
      keyring->load(credential_service_name, credential_user_name(SavedSessionKind::RefreshToken, base));
  // The read must succeed and find nothing; a store error would not prove the removal.
  ASSERT_TRUE(gone);
  EXPECT_FALSE(*gone);
  EXPECT_EQ(fake.valid_refresh_tokens(), 0u);
}

}  // namespace
}  // namespace qlm::qlmid
