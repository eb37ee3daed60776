/*
 * Runs the JSON file store against a real temporary folder: most tests put files, folders or links
 * on disk directly, call `store`, then look at the disk again without going through it. `at()`
 * gives the path that a store name stands for, so the tests can plant and inspect the target as
 * well as its `.tmp` neighbour. A read has three outcomes: an error, success holding no bytes, and
 * success holding bytes, which is why results are unwrapped twice. Failures are told apart by
 * `StoreError`: `invalid` for what must not be read, `io` for a write that the disk refused.
 */
#include "app/json_file_store.hpp"

#include <gtest/gtest.h>

#include "json_file_store_fixture.hpp"
#include "support/wine.hpp"

namespace qlm::app {
namespace {

namespace fs = std::filesystem;

TEST_F(JsonFileStoreTest, MissingFileIsNoneAndRemoveIsDone) {
  auto read = store.read_bytes("staged.json");
  ASSERT_TRUE(read.has_value());
  // The outer value says that the read went through, the inner one whether there was a file.
  // Removing a name that is not there counts as success too.
  EXPECT_FALSE(read->has_value());
  EXPECT_TRUE(store.remove("staged.json").has_value());
  EXPECT_FALSE(store.exists("staged.json"));
}

TEST_F(JsonFileStoreTest, WriteCreatesFolderReplacesAtomicallyAndLeavesNoTemporary) {
  ASSERT_TRUE(store.write_bytes("staged.json", R"({"version":1})").has_value());
  // The second write meets an existing target, so both creation and replacement are covered.
  ASSERT_TRUE(store.write_bytes("staged.json", R"({"version":2})").has_value());
  EXPECT_EQ(test::read_file(at("staged.json")), R"({"version":2})");
  EXPECT_FALSE(fs::exists(at("staged.json.tmp")));
  EXPECT_TRUE(store.exists("staged.json"));
  ASSERT_TRUE(store.remove("staged.json").has_value());
  EXPECT_FALSE(store.exists("staged.json"));
}

TEST_F(JsonFileStoreTest, RefusesWhatItMustNotRead) {
  fs::create_directories(store.folder());
  // Exactly the limit must still be read and one byte more refused, which fixes the comparison as
  // inclusive.
  const std::string big(kJsonFileMaxBytes, ' ');
  test::write_file(at("exact.json"), big);
  test::write_file(at("over.json"), big + " ");
  fs::create_directory(at("dir.json"));

  auto exact = store.read_bytes("exact.json");
  ASSERT_TRUE(exact.has_value());
  ASSERT_TRUE(exact->has_value());
  EXPECT_EQ((*exact)->size(), kJsonFileMaxBytes);
  // Too large, not a regular file, a name leading out of the folder, and an empty name: each must
  // give `invalid`, not the empty success of a missing file.
  for (const char* name : {"over.json", "dir.json", "../x", ""}) {
    auto r = store.read_bytes(name);
    ASSERT_FALSE(r.has_value()) << name;
    EXPECT_EQ(r.error(), StoreError::invalid) << name;
  }
  EXPECT_TRUE(store.exists("dir.json"));  // any kind of entry counts
}

TEST_F(JsonFileStoreTest, RefusesALinkEvenToAFileItCouldRead) {
  fs::create_directories(store.folder());
  test::write_file(tmp.path() / "outside.json", "{}");
  QLM_PLANT_LINK(tmp.path() / "outside.json", at("link.json"), false);
  QLM_PLANT_LINK(tmp.path() / "missing.json", at("dangling.json"), false);
  for (const char* name : {"link.json", "dangling.json"}) {
    auto r = store.read_bytes(name);
    ASSERT_FALSE(r.has_value()) << name;
    EXPECT_EQ(r.error(), StoreError::invalid) << name;
  }
  // For a link without a target `exists` answers false, although reading the same name is an error
  // and not "no file".
  EXPECT_FALSE(store.exists("dangling.json"));
}

TEST_F(JsonFileStoreTest, StaleTemporaryIsHarmlessAndReused) {
  fs::create_directories(store.folder());
  test::write_file(at("journal.json"), "{\"old\":1}");
  // Longer than the new record on purpose: if the write kept the old length, the tail of this text
  // would end up behind the new JSON.
  test::write_file(at("journal.json.tmp"), "garbage from a crash, much longer than the record");
  EXPECT_EQ(**store.read_bytes("journal.json"), "{\"old\":1}");
  ASSERT_TRUE(store.write_bytes("journal.json", "{\"new\":2}").has_value());
  EXPECT_EQ(test::read_file(at("journal.json")), "{\"new\":2}");
  EXPECT_FALSE(fs::exists(at("journal.json.tmp")));
}

TEST_F(JsonFileStoreTest, FailedRenameKeepsOldTargetAndRemovesTemporary) {
  // A non-empty directory at the target name cannot be replaced by a rename.
  fs::create_directories(at("ledger.json") / "inner");
  auto w = store.write_bytes("ledger.json", "{}");
  ASSERT_FALSE(w.has_value());
  EXPECT_EQ(w.error(), StoreError::io);
  EXPECT_TRUE(fs::is_directory(at("ledger.json") / "inner"));
  EXPECT_FALSE(fs::exists(at("ledger.json.tmp")));
}

TEST_F(JsonFileStoreTest, ReplacesALinkedTemporaryWithoutWritingThroughIt) {
  fs::create_directories(store.folder());
  test::write_file(tmp.path() / "victim", "keep");
  // The link sits where the store puts its temporary. Opening it for writing and following it
  // would turn "keep" into "{}" in a file outside the folder.
  QLM_PLANT_LINK(tmp.path() / "victim", at("channel.json.tmp"), false);
  EXPECT_TRUE(store.write_bytes("channel.json", "{}").has_value());
  EXPECT_EQ(test::read_file(at("channel.json")), "{}");
  EXPECT_EQ(test::read_file(tmp.path() / "victim"), "keep");
  EXPECT_FALSE(fs::is_symlink(at("channel.json.tmp")));
}

}  // namespace
}  // namespace qlm::app
