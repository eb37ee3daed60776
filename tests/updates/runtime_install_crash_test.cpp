#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <thread>

#include "updates/runtime_install.hpp"
#include "updates/runtime_fixture.hpp"
#include "updates/signed_runtime.hpp"
#include "support/killable_child.hpp"

namespace qlm::updates {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

// Starts the child; returns once it has begun its work.
std::unique_ptr<test::KillableChild> spawn_install(const std::vector<std::string>& args) {
  auto child = std::make_unique<test::KillableChild>(QLM_RUNTIME_INSTALL_CHILD, args);
  char c;
  if (child->started()) (void)child->read_byte(c);
  child->close_output();
  return child;
}

TEST(RuntimeInstallCrash, AnInstallKilledAtAnyMomentLeavesOldOrNewFilesAndTheNextOneFinishes) {
  test::RuntimeFixture fx;
  const std::string old_lib(256 * 1024, 'o'), new_lib(512 * 1024, 'n'), old_extra = "old helper",
                                                                        new_extra(128 * 1024, 'h');
  test::SignedRuntime runtime(fx.host(), new_lib);
  runtime.extra("helper.dll", new_extra);
  runtime.publish();
  const auto ledger = content_ledger_path();
  std::mt19937 random(std::random_device{}());
  int killed_mid_way = 0;
  for (int trial = 0; trial < 16; ++trial) {
    write_file(fx.binaries() / "Ashveil.dll", old_lib);
    write_file(fx.binaries() / "helper.dll", old_extra);
    install::clear_protected_caches_for_tests();
    // Both downloads pause half-way, so the kill lands anywhere from the fetch to the renames.
    fx.host().fault(test::sha256_hex(new_lib),
                    fakes::ContentHost::stall_at(new_lib.size() / 2, std::chrono::milliseconds(60)));
    fx.host().fault(test::sha256_hex(new_extra),
                    fakes::ContentHost::stall_at(new_extra.size() / 2, std::chrono::milliseconds(60)));
    const auto child = spawn_install({fx.binaries().string(), fx.host().runtime_manifest_url("stable"),
                                      fx.host().runtime_base(), ledger->string()});
    ASSERT_TRUE(child->started()) << child->start_failure();
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 400)(random)));
    child->kill();
    if (child->wait().killed) ++killed_mid_way;

    const std::string lib = read_file(fx.binaries() / "Ashveil.dll");
    EXPECT_TRUE(lib == old_lib || lib == new_lib)
        << "trial " << trial << ": the library is whole, old or new";
    const std::string extra = read_file(fx.binaries() / "helper.dll");
    EXPECT_TRUE(extra == old_extra || extra == new_extra) << "trial " << trial;

    auto finished = run_runtime_update(fx.parts(), "stable", fx.server());
    ASSERT_TRUE(finished) << finished.error().text();
    EXPECT_EQ(read_file(fx.binaries() / "Ashveil.dll"), new_lib);
    EXPECT_EQ(read_file(fx.binaries() / "helper.dll"), new_extra);
    EXPECT_FALSE(fs::exists(fx.binaries() / "Ashveil.dll.new"));
  }
  EXPECT_GT(killed_mid_way, 0) << "some kills landed before the install ended";
}

}  // namespace
}  // namespace qlm::updates
