// A starter program on a memory volume, where no game is ever started from, is refused by the pin
// with its own code: "the starter is missing" would send the player to a repair that cannot help.
#include <gtest/gtest.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <random>

#include "play/adapter_process.hpp"
#include "play/starter_stand_in.hpp"

namespace qlm::play {
namespace {

namespace fs = std::filesystem;

TEST(StarterPin, AStarterOnAMemoryVolumeIsRefusedAsNotLocal) {
  struct statfs shm {};
  constexpr long kTmpfsMagic = 0x01021994;
  if (::statfs("/dev/shm", &shm) != 0 || shm.f_type != kTmpfsMagic || ::access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "no writable memory volume at /dev/shm";
  test::StarterStandIn starter;
  const auto pin = starter.pin();
  const fs::path memory =
      "/dev/shm/qlm-test-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}());
  fs::create_directories(memory);
  struct Remove {
    fs::path path;
    ~Remove() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  } remove{memory};
  fs::copy_file(starter.exe(), memory / "qlm-start.exe");
  fs::permissions(memory / "qlm-start.exe", fs::perms(0755));
  ASSERT_TRUE(pin_starter(starter.exe(), {pin}));
  EXPECT_EQ(pin_starter(memory / "qlm-start.exe", {pin}).error(),
            launch::AdapterError::of("CORE_GAME_FILE_NOT_LOCAL"));
}

}  // namespace
}  // namespace qlm::play
