/*
 * Checks credential stores without a running Secret Service: the system store must report load,
 * save and remove as failed when the session bus cannot be reached, while the in-memory store and
 * the secret text are tested alone.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/credentials/credential_store.hpp"

namespace qlm::platform {
namespace {

TEST(SecretServiceStore, NoReachableServiceIsAFailureNotAFile) {
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/qlm-no-bus", 1);
  // Made only after the address is set, so the test holds whether the store connects at creation
  // or at first use.
  auto store = make_system_credential_store();
  EXPECT_FALSE(store->load("com.quillmor.launcher", "qlmid-device-id@a.test").has_value());
  EXPECT_FALSE(
      store->save("com.quillmor.launcher", "qlmid-device-id@a.test", SecretText(std::string_view("x")))
          .has_value());
  EXPECT_FALSE(store->remove("com.quillmor.launcher", "qlmid-device-id@a.test").has_value());
}

TEST(MemoryStore, EntriesByServiceAndUser) {
  auto store = make_memory_store();
  EXPECT_FALSE(*store->load("s", "u"));
  EXPECT_TRUE(store->remove("s", "u"));
  ASSERT_TRUE(store->save("s", "u", SecretText(std::string_view("v1"))));
  ASSERT_TRUE(store->save("s", "u", SecretText(std::string_view("v2"))));
  EXPECT_EQ((*store->load("s", "u"))->reveal(), "v2");
  EXPECT_FALSE(*store->load("s", "other"));
  ASSERT_TRUE(store->remove("s", "u"));
  EXPECT_FALSE(*store->load("s", "u"));
}

TEST(SecretText, WipesOnMoveAndDrop) {
  // Text this long lives on the heap, where a move can hand over the buffer instead of copying
  // characters.
  SecretText a(std::string("a secret that is longer than the small-string buffer"));
  SecretText b(std::move(a));
  EXPECT_TRUE(a.empty());  // NOLINT: the moved-from text is wiped and empty
  EXPECT_EQ(b.reveal(), "a secret that is longer than the small-string buffer");
  b.clear();
  EXPECT_TRUE(b.empty());
}

}  // namespace
}  // namespace qlm::platform
