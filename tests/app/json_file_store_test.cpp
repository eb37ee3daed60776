#include "app/json_file_store.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <thread>

#include "support/temp_folder.hpp"

namespace qlm::app {
namespace {

namespace fs = std::filesystem;

class JsonFileStoreTest : public ::testing::Test {
protected:
    test::TempFolder tmp;
    JsonFileStore store{tmp.path() / "state" / "updates"};
    fs::path at(const char* name) const { return store.folder() / name; }
};

TEST_F(JsonFileStoreTest, MissingFileIsNoneAndRemoveIsDone) {
    auto read = store.read_bytes("staged.json");
    ASSERT_TRUE(read.has_value());
    EXPECT_FALSE(read->has_value());
    EXPECT_TRUE(store.remove("staged.json").has_value());
    EXPECT_FALSE(store.exists("staged.json"));
}

TEST_F(JsonFileStoreTest, WriteCreatesFolderReplacesAtomicallyAndLeavesNoTemporary) {
    ASSERT_TRUE(store.write_bytes("staged.json", R"({"version":1})").has_value());
    ASSERT_TRUE(store.write_bytes("staged.json", R"({"version":2})").has_value());
    EXPECT_EQ(test::read_file(at("staged.json")), R"({"version":2})");
    EXPECT_FALSE(fs::exists(at("staged.json.tmp")));
    EXPECT_TRUE(store.exists("staged.json"));
    ASSERT_TRUE(store.remove("staged.json").has_value());
    EXPECT_FALSE(store.exists("staged.json"));
}

TEST_F(JsonFileStoreTest, RefusesWhatItMustNotRead) {
    fs::create_directories(store.folder());
    const std::string big(kJsonFileMaxBytes, ' ');
    test::write_file(at("exact.json"), big);
    test::write_file(at("over.json"), big + " ");
    fs::create_directory(at("dir.json"));
    test::write_file(tmp.path() / "outside.json", "{}");
    fs::create_symlink(tmp.path() / "outside.json", at("link.json"));
    fs::create_symlink(tmp.path() / "missing.json", at("dangling.json"));
    ASSERT_EQ(::mkfifo(at("fifo.json").c_str(), 0600), 0);

    auto exact = store.read_bytes("exact.json");
    ASSERT_TRUE(exact.has_value());
    ASSERT_TRUE(exact->has_value());
    EXPECT_EQ((*exact)->size(), kJsonFileMaxBytes);
    for (const char* name : {"over.json", "dir.json", "link.json", "dangling.json", "fifo.json", "../x", ""}) {
        auto r = store.read_bytes(name);
        ASSERT_FALSE(r.has_value()) << name;
        EXPECT_EQ(r.error(), StoreError::invalid) << name;
    }
    EXPECT_TRUE(store.exists("dir.json"));  // any kind of entry counts
    EXPECT_FALSE(store.exists("dangling.json"));
}

TEST_F(JsonFileStoreTest, StaleTemporaryIsHarmlessAndReused) {
    fs::create_directories(store.folder());
    test::write_file(at("journal.json"), "{\"old\":1}");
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

TEST_F(JsonFileStoreTest, WriteThatFailsMidwayKeepsOldFile) {
    ASSERT_TRUE(store.write_bytes("history.json", "{\"old\":true}").has_value());
    // In a child, cap the file size so the write of the temporary fails part way.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim {4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        auto w = store.write_bytes("history.json", std::string(100'000, 'x'));
        ::_exit(!w.has_value() && w.error() == StoreError::io ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(test::read_file(at("history.json")), "{\"old\":true}");
    EXPECT_FALSE(fs::exists(at("history.json.tmp")));
}

TEST_F(JsonFileStoreTest, ReplacesALinkedTemporaryWithoutWritingThroughIt) {
    fs::create_directories(store.folder());
    test::write_file(tmp.path() / "victim", "keep");
    fs::create_symlink(tmp.path() / "victim", at("channel.json.tmp"));
    EXPECT_TRUE(store.write_bytes("channel.json", "{}").has_value());
    EXPECT_EQ(test::read_file(at("channel.json")), "{}");
    EXPECT_EQ(test::read_file(tmp.path() / "victim"), "keep");
    EXPECT_FALSE(fs::is_symlink(at("channel.json.tmp")));
}

// A record whose every byte depends on its number, so a torn file cannot pass for a whole one.
std::string record(int n) {
    return "{\"n\":" + std::to_string(n) + ",\"pad\":\"" + std::string(20'000 + n % 7, static_cast<char>('a' + n % 26)) +
           "\"}";
}

bool is_whole_record(const std::string& bytes) {
    const auto comma = bytes.find(',');
    if (bytes.rfind("{\"n\":", 0) != 0 || comma == std::string::npos) return false;
    const int n = std::stoi(bytes.substr(5, comma - 5));
    return bytes == record(n);
}

TEST_F(JsonFileStoreTest, KilledWriterLeavesOldOrNewNeverGarbage) {
    ASSERT_TRUE(store.write_bytes("applied.json", record(0)).has_value());
    std::mt19937 rng(12345);
    int last_seen = 0;
    for (int round = 0; round < 100; ++round) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int n = last_seen + 1;; ++n) (void)store.write_bytes("applied.json", record(n));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500 + rng() % 20'000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        auto bytes = store.read_bytes("applied.json");
        ASSERT_TRUE(bytes.has_value());
        ASSERT_TRUE(bytes->has_value());
        ASSERT_TRUE(is_whole_record(**bytes)) << "round " << round << ": " << (*bytes)->substr(0, 40);
        last_seen = std::stoi((*bytes)->substr(5));
    }
    EXPECT_GT(last_seen, 0);
}

}  // namespace
}  // namespace qlm::app
