// The second start's hand-over on Windows: a named pipe of this user.
#include <gtest/gtest.h>
#include <windows.h>

#include <future>
#include <random>
#include <thread>

#include "platform/instance_channel.hpp"
#include "platform/windows/wide_text.hpp"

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

// The receipt is the second start's to read: a start slow to read it (a loaded machine) still
// finds it, rather than a channel closed under it that reads as nobody listening.
TEST(WindowsInstanceChannel, TheReceiptWaitsForAStartSlowToReadIt) {
  const std::string address = fresh_address();
  auto listener = InstanceListener::listen(address);
  ASSERT_TRUE(listener) << listener.error().message;
  auto received = std::async(std::launch::async,
                             [&] { return (*listener)->next([](const std::string&) { return true; }); });
  HANDLE pipe = CreateFileW(windows::to_wide(address).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE) << GetLastError();
  DWORD mode = PIPE_READMODE_MESSAGE;
  SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr);
  const std::string line = "[\"launcher.exe\"]";
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(pipe, line.data(), static_cast<DWORD>(line.size()), &written, nullptr));
  // The listener takes the message and sends its receipt meanwhile.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  char ack[16] = {};
  DWORD read = 0;
  const BOOL got = ReadFile(pipe, ack, sizeof ack, &read, nullptr);
  const DWORD why = got ? 0 : GetLastError();
  CloseHandle(pipe);
  ASSERT_EQ(received.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(received.get());
  ASSERT_TRUE(got) << "no receipt: error " << why;
  EXPECT_EQ(std::string(ack, read), "ok");
  (*listener)->stop();
}

}  // namespace
}  // namespace qlm::platform
