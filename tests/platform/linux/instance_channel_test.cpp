// The hand-over socket's file as a start finds it: served, left by a start that is gone, or
// still being made by a start that holds the start lock.
#include "platform/instance_channel.hpp"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <thread>

#include "platform/unique_fd.hpp"
#include "support/temp_folder.hpp"

namespace qlm::platform {
namespace {

namespace fs = std::filesystem;

UniqueFd bound_at(const std::string& path) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) return UniqueFd();
  return fd;
}

ino_t inode_of(const std::string& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(InstanceChannel, AStartListensOnlyWhereNobodyServesOrWillServe) {
  test::TempFolder dir;
  ::chmod(dir.path().c_str(), 0700);
  struct Case {
    const char* name;
    // Leaves the socket's file as the case has it; what it keeps lives until the case ends.
    std::function<std::vector<UniqueFd>(const std::string&)> leave;
    std::optional<InstanceListener::Failure> failure;  // none: it listens
    bool file_kept;
  } cases[] = {
      {"nothing there", [](const std::string&) { return std::vector<UniqueFd>(); }, std::nullopt, false},
      {"the file of a start that is gone",
       [](const std::string& at) {
         (void)bound_at(at);
         return std::vector<UniqueFd>();
       },
       std::nullopt, false},
      {"a listener",
       [](const std::string& at) {
         std::vector<UniqueFd> kept;
         kept.push_back(bound_at(at));
         ::listen(kept.back().get(), 8);
         return kept;
       },
       InstanceListener::Failure::in_use, true},
      // Held still between its bind and its listen: this start gives up rather than remove it.
      {"a start still binding",
       [](const std::string& at) {
         std::vector<UniqueFd> kept;
         kept.emplace_back(::open((at + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
         ::flock(kept.back().get(), LOCK_EX);
         kept.push_back(bound_at(at));
         return kept;
       },
       InstanceListener::Failure::busy, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string address = instance_channel_address(dir.path(), "qlm-case-" + std::to_string(n++));
    auto kept = c.leave(address);
    const ino_t before = inode_of(address);
    auto listener = InstanceListener::listen(address);
    if (!c.failure) {
      ASSERT_TRUE(listener) << c.name << ": " << listener.error().message;
      std::thread sending([&] { EXPECT_EQ(send_to_instance(address, "hello"), HandOver::taken) << c.name; });
      EXPECT_EQ((*listener)->next([](const std::string&) { return true; }), "hello") << c.name;
      sending.join();
    } else {
      ASSERT_FALSE(listener) << c.name;
      EXPECT_EQ(listener.error().failure, *c.failure) << c.name << ": " << listener.error().message;
    }
    // (A replaced file may get the number of the one it replaced: only a kept one is compared.)
    if (c.file_kept) {
      EXPECT_EQ(inode_of(address), before) << c.name;
    }
  }
}

}  // namespace
}  // namespace qlm::platform
