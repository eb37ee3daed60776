#include "launch/adapters/adapter_records.hpp"

#include <gtest/gtest.h>

namespace qlm::launch {
namespace {

GameAdapter row(bool enabled) { return {"/g/qlm-start.exe", {"--ticket", "{ticket}"}, {}, enabled, true}; }

TEST(AdapterRecords, OnlyTheEnabledRowOfAKnownGameIsFound) {
  const AdapterTable table{{"gravewind", row(true)}, {"other", row(true)}};
  EXPECT_NE(find_game_adapter(table, "gravewind"), nullptr);
  EXPECT_EQ(find_game_adapter(table, "other"), nullptr);      // not in the catalog
  EXPECT_EQ(find_game_adapter(table, "Gravewind"), nullptr);  // ids are exact text
  EXPECT_EQ(find_game_adapter(AdapterTable{}, "gravewind"), nullptr);
  EXPECT_EQ(find_game_adapter(AdapterTable{{"gravewind", row(false)}}, "gravewind"), nullptr);
}

TEST(AdapterRecords, ErrorsBecomeCodes) {
  EXPECT_EQ(launch_adapter_error_code(AdapterError::invalid()).text(), "CORE_GAME_ADAPTER_INVALID");
  EXPECT_EQ(launch_adapter_error_code(AdapterError::changed()).text(), "CORE_GAME_ADAPTER_CHANGED");
  EXPECT_EQ(launch_adapter_error_code(AdapterError::of("CORE_GAME_FILE_IN_USE")).text(),
            "CORE_GAME_FILE_IN_USE");
}

TEST(AdapterRecords, AnOlderGenerationNeverClearsANewerLaunch) {
  AdapterLaunchState state;
  const auto first = state.record(100, "gravewind");
  const auto second = state.record(200, "gravewind");
  EXPECT_FALSE(state.clear(first));
  EXPECT_EQ(state.running_game(), "gravewind");
  EXPECT_EQ(state.pid(), 200u);
  EXPECT_TRUE(state.clear(second));
  EXPECT_EQ(state.running_game(), std::nullopt);
  EXPECT_EQ(state.pid(), 0u);
}

TEST(AdapterRecords, TheLaunchEndsWhenTheGameIsSeenGoneAfterItWasSeen) {
  AdapterLaunchState state;
  state.record(100, "gravewind");
  // Not yet seen running: a missing process is the game still starting.
  EXPECT_EQ(state.note_game_observation(false), "gravewind");
  EXPECT_EQ(state.note_game_observation(true), "gravewind");
  // An unknown observation changes nothing.
  EXPECT_EQ(state.note_game_observation(std::nullopt), "gravewind");
  EXPECT_EQ(state.note_game_observation(false), std::nullopt);
  EXPECT_EQ(state.running_game(), std::nullopt);
  // A new launch starts afresh.
  state.record(101, "gravewind");
  EXPECT_EQ(state.note_game_observation(false), "gravewind");
}

TEST(AdapterRecords, OneLaunchIsPreparedAtATime) {
  AdapterLaunchState state;
  EXPECT_TRUE(state.try_begin_launch());
  EXPECT_FALSE(state.try_begin_launch());
  EXPECT_TRUE(state.launch_in_progress());
  state.end_launch();
  EXPECT_TRUE(state.try_begin_launch());
}

}  // namespace
}  // namespace qlm::launch
