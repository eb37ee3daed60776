/*
 * Checks the order in which configure_builder registers its parts and the rule that a OnceSlot is
 * filled once, both without starting an application.
 */
#include <gtest/gtest.h>

#include "framework/once_slot.hpp"
#include "main/run.hpp"

namespace qlm {
namespace {

TEST(Builder, RegistersPluginsThenSetupSchemeAndHandlerInOrder) {
  fw::Builder builder;
  main::configure_builder(builder, std::make_shared<fw::Dispatcher>(std::vector<fw::CommandDecl>{}));
  // The whole list is compared, so a registration that is added, missing or moved fails the test.
  EXPECT_EQ(builder.registrations(),
            (std::vector<std::string>{"plugin:single-instance", "plugin:opener", "plugin:dialog",
                                      "plugin:window-state", "plugin:updater", "setup", "scheme:qlmcard",
                                      "invoke_handler"}));
}

TEST(OnceSlot, KeepsTheFirstCallbackAndDiscardsLaterOnes) {
  fw::OnceSlot<int()> slot;
  EXPECT_EQ(slot.get(), nullptr);
  EXPECT_TRUE(slot.fill([] { return 1; }));
  // false tells the caller that its callback was discarded, and the first one stays in place.
  EXPECT_FALSE(slot.fill([] { return 2; }));
  ASSERT_NE(slot.get(), nullptr);
  EXPECT_EQ((*slot.get())(), 1);
}

}  // namespace
}  // namespace qlm
