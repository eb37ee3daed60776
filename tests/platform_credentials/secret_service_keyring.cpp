// Runs against a real Secret Service (gnome-keyring-daemon in a private D-Bus session).
#include <gtest/gtest.h>

#include "platform/credentials/credential_store.hpp"

namespace qlm::platform {
namespace {

TEST(SecretServiceKeyring, EntriesRoundTripAndMissingOnesAreNoFailure) {
  auto store = make_system_credential_store();
  const std::string_view service = "com.quillmor.launcher";

  auto missing = store->load(service, "qlmid-refresh-token@never.written");
  ASSERT_TRUE(missing.has_value()) << missing.error().message;
  EXPECT_FALSE(missing->has_value());
  EXPECT_TRUE(store->remove(service, "qlmid-refresh-token@never.written").has_value());

  ASSERT_TRUE(store->save(service, "qlmid-refresh-token@a.test", SecretText(std::string_view("first"))));
  ASSERT_TRUE(store->save(service, "qlmid-device-id@a.test", SecretText(std::string_view("device"))));
  ASSERT_TRUE(
      store->save(service, "qlmid-refresh-token@a.test", SecretText(std::string_view("second ünïcode"))));

  auto loaded = store->load(service, "qlmid-refresh-token@a.test");
  ASSERT_TRUE(loaded && *loaded);
  EXPECT_EQ((*loaded)->reveal(), "second ünïcode");
  auto other = store->load(service, "qlmid-device-id@a.test");
  ASSERT_TRUE(other && *other);
  EXPECT_EQ((*other)->reveal(), "device");
  EXPECT_FALSE(*store->load("another.service", "qlmid-device-id@a.test"));  // bound to the service name

  // A new store object (as in a later run) finds the entry again.
  auto again = make_system_credential_store()->load(service, "qlmid-device-id@a.test");
  ASSERT_TRUE(again && *again);

  ASSERT_TRUE(store->remove(service, "qlmid-refresh-token@a.test"));
  EXPECT_FALSE(*store->load(service, "qlmid-refresh-token@a.test"));
  EXPECT_TRUE(*store->load(service, "qlmid-device-id@a.test"));
}

}  // namespace
}  // namespace qlm::platform
