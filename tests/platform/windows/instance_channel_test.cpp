// The second start's hand-over on Windows: a named pipe of this user.
#include <gtest/gtest.h>

#include <future>
#include <random>
#include <thread>

#include "platform/instance_channel.hpp"

namespace qlm::platform {
namespace {

std::string fresh_address() {
  std::random_device rd;
  return instance_channel_address({}, "qlm-test-" + std::to_string(rd()));
}

TEST(WindowsInstanceChannel, TheMessageReachesTheListenerAndIsTaken) {
  const std::string address = fresh_address();
  ASSERT_TRUE(address.starts_with("\\\\.\\pipe\\qlm-test-")) << address;
  EXPECT_EQ(send_to_instance(address, "nobody there"), HandOver::none_listening);

  auto listener = InstanceListener::listen(address);
  ASSERT_TRUE(listener) << listener.error().message;
  // A second listener of the same name is refused: only one launcher holds it.
  auto second = InstanceListener::listen(address);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().failure, InstanceListener::Failure::in_use);

  auto received = std::async(std::launch::async,
                             [&] { return (*listener)->next([](const std::string&) { return true; }); });
  const std::string line = "[\"launcher.exe\",\"--first-run=gravewind\",\"ünïcode\"]";
  EXPECT_EQ(send_to_instance(address, line), HandOver::taken);
  const auto message = received.get();
  ASSERT_TRUE(message);
  EXPECT_EQ(*message, line);

  // A stopped listener answers nothing more.
  auto waiting = std::async(std::launch::async,
                            [&] { return (*listener)->next([](const std::string&) { return true; }); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  (*listener)->stop();
  EXPECT_FALSE(waiting.get());
}

TEST(WindowsInstanceChannel, AListenerThatNeverAnswersIsUnanswered) {
  const std::string address = fresh_address();
  auto listener = InstanceListener::listen(address);
  ASSERT_TRUE(listener) << listener.error().message;
  // Nobody calls next(): the pipe is held but nothing reads or answers.
  const auto start = std::chrono::steady_clock::now();
  const auto answer = send_to_instance(address, "hello");
  EXPECT_EQ(answer, HandOver::unanswered);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(kHandOverSeconds + 3));
  (*listener)->stop();
}

}  // namespace
}  // namespace qlm::platform
