// The Credential Manager behind the system store: entries found again by service and user, a
// missing entry told apart from a failure, and secrets kept byte for byte.
#include <gtest/gtest.h>

#include "platform/credentials/credential_store.hpp"

namespace qlm::platform {
namespace {

TEST(CredentialManagerStore, EntriesByServiceAndUserAcrossStores) {
  const std::string service = "com.quillmor.launcher.test";
  auto store = make_system_credential_store();
  ASSERT_TRUE(store->remove(service, "qlmid-refresh-token@a.test"));
  auto missing = store->load(service, "qlmid-refresh-token@a.test");
  ASSERT_TRUE(missing.has_value()) << missing.error().message;
  EXPECT_FALSE(missing->has_value());
  EXPECT_TRUE(store->remove(service, "qlmid-refresh-token@a.test"));  // nothing to delete: success

  const std::string secret = "qlmr_AAAAbbbbCCCCddddEEEEffffGGGGhhhhIIIIjjj\xc3\xa9";
  ASSERT_TRUE(store->save(service, "qlmid-refresh-token@a.test", SecretText(std::string_view(secret))));
  ASSERT_TRUE(store->save(service, "qlmid-device-id@a.test", SecretText(std::string_view("device"))));
  ASSERT_TRUE(store->save(service, "qlmid-refresh-token@a.test", SecretText(std::string_view(secret))));
  // A later store (a later run) finds the same entries.
  auto again = make_system_credential_store();
  auto loaded = again->load(service, "qlmid-refresh-token@a.test");
  ASSERT_TRUE(loaded.has_value() && loaded->has_value());
  EXPECT_EQ((*loaded)->reveal(), secret);
  EXPECT_EQ((*again->load(service, "qlmid-device-id@a.test"))->reveal(), "device");
  EXPECT_FALSE(*again->load("other.service", "qlmid-device-id@a.test"));

  ASSERT_TRUE(again->remove(service, "qlmid-refresh-token@a.test"));
  EXPECT_FALSE(*store->load(service, "qlmid-refresh-token@a.test"));
  EXPECT_TRUE(store->remove(service, "qlmid-device-id@a.test"));
}

TEST(CredentialManagerStore, ASecretLargerThanTheStoreKeepsIsRefused) {
  auto store = make_system_credential_store();
  const std::string huge(8'192, 'x');
  auto saved = store->save("com.quillmor.launcher.test", "huge@a.test", SecretText(std::string_view(huge)));
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().message.find('x'), std::string::npos);  // the secret is not in the message
}

}  // namespace
}  // namespace qlm::platform
