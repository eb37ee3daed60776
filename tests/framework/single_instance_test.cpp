// The running launcher's side of the second start's hand-over: the receipt comes from the main
// loop once the hand-over ran, and listening ends when the exit begins.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <random>

#include "framework/plugins/builtin_plugins.hpp"
#include "hosted_app.hpp"
#include "platform/instance_channel.hpp"
#include "support/temp_folder.hpp"

namespace qlm {
namespace {

using namespace std::chrono_literals;

struct HandOverApp {
  explicit HandOverApp(const std::filesystem::path& folder)
      : address(
            platform::instance_channel_address(folder, "qlm-test-" + std::to_string(std::random_device{}()))),
        host({}, {}, nullptr, [this](fw::Builder& builder) {
          builder.plugin(std::make_unique<fw::SingleInstancePlugin>(
              [this](fw::App&, std::vector<std::string> args, std::string) {
                last_args = args;
                ++handed;
              },
              address, std::vector<std::string>{"launcher"}));
        }) {}

  fw::SingleInstancePlugin& plugin() {
    for (const auto& p : host.app().plugins())
      if (auto* single = dynamic_cast<fw::SingleInstancePlugin*>(p.get())) return *single;
    throw std::runtime_error("no single-instance plug-in");
  }
  // Holds the main loop until the returned promise is set: the launcher is alive but not serving.
  std::shared_ptr<std::promise<void>> hold_main_loop() {
    auto release = std::make_shared<std::promise<void>>();
    host.app().post_main([future = release->get_future().share()] { future.wait_for(30s); });
    return release;
  }

  std::string address;
  std::atomic<int> handed{0};
  std::vector<std::string> last_args;
  test::HostedApp host;
};

std::string message(const std::vector<std::string>& args) {
  return fw::Json{{"args", args}, {"cwd", "/"}}.dump();
}

TEST(SingleInstance, TheReceiptComesOnlyOnceTheMainLoopRanTheHandOver) {
  test::TempFolder dir;
  HandOverApp h(dir.path());
  EXPECT_EQ(platform::send_to_instance(h.address, message({"launcher", "--first-run=gravewind"})),
            platform::HandOver::taken);
  EXPECT_EQ(h.handed.load(), 1);
  EXPECT_EQ(h.last_args, (std::vector<std::string>{"launcher", "--first-run=gravewind"}));

  // A loop that does not run leaves the second start unanswered, and the hand-over it missed is
  // not run later behind its back.
  auto release = h.hold_main_loop();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(platform::send_to_instance(h.address, message({"launcher"})), platform::HandOver::unanswered);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(platform::kHandOverSeconds + 3));
  std::this_thread::sleep_for(std::chrono::seconds(2));  // the listener gives that one up
  release->set_value();
  EXPECT_EQ(platform::send_to_instance(h.address, message({"launcher", "again"})), platform::HandOver::taken);
  EXPECT_EQ(h.handed.load(), 2);
  EXPECT_EQ(h.last_args, (std::vector<std::string>{"launcher", "again"}));
}

TEST(SingleInstance, ListeningEndsWhenTheExitBeginsSoTheNextStartListensItself) {
  test::TempFolder dir;
  HandOverApp h(dir.path());
  // One start waits on a loop busy with its exit when the exit begins: it is let go, not told
  // all is well.
  auto release = h.hold_main_loop();
  auto waiting = std::async(std::launch::async,
                            [&] { return platform::send_to_instance(h.address, message({"launcher"})); });
  std::this_thread::sleep_for(500ms);
  h.plugin().exiting(h.host.app());
  ASSERT_EQ(waiting.wait_for(4s), std::future_status::ready) << "the waiting start was held";
  EXPECT_EQ(waiting.get(), platform::HandOver::none_listening);

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(platform::send_to_instance(h.address, message({"launcher"})), platform::HandOver::none_listening);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  auto next = platform::InstanceListener::listen(h.address);
  ASSERT_TRUE(next) << next.error().message;
  release->set_value();
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(h.handed.load(), 0);
}

}  // namespace
}  // namespace qlm
