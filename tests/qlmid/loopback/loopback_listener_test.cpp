/*
 * Tests the pieces that the loopback receivers share: the bound listener, its wait state, the slot
 * for the current flow, the timeout thread and the HTTP reply writer. The wait state links them,
 * since finishing, cancelling and timing out all compete to move it out of Waiting and the first
 * one wins. The slot and the timer act on a wait through that state and the listener's port, so
 * they need no hold on the listener itself.
 */
#include "qlmid/loopback/loopback_listener.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "qlmid/loopback/raw_http_client.hpp"

namespace qlm::qlmid {
namespace {

using namespace std::chrono_literals;

TEST(LoopbackListener, BindsLoopbackWithASystemPort) {
  auto listener = bind_loopback_listener();
  ASSERT_TRUE(listener) << listener.error();
  EXPECT_NE(listener->port(), 0);
  // The state is Waiting from the bind on, so a flow can be cancelled before anything accepts on
  // the listener.
  EXPECT_EQ(listener->wait_state()->load(), WaitOutcome::Waiting);
  EXPECT_EQ(testing::bound_address(listener->fd()), INADDR_LOOPBACK);
}

TEST(LoopbackListener, WaitStateLeavesWaitingOnce) {
  WaitState state;
  // The return value tells whether this call made the change, so out of several rivals just one
  // may act on the outcome.
  EXPECT_TRUE(state.leave_waiting(WaitOutcome::Done));
  EXPECT_FALSE(state.leave_waiting(WaitOutcome::Cancelled));
  EXPECT_FALSE(state.leave_waiting(WaitOutcome::TimedOut));
  EXPECT_EQ(state.load(), WaitOutcome::Done);
}

TEST(ListenerSlot, InstallCancelsTheOlderWaitAndReleaseKeepsTheNewer) {
  auto older = bind_loopback_listener();
  auto newer = bind_loopback_listener();
  ASSERT_TRUE(older && newer);
  ListenerSlot slot;
  slot.cancel_waiting();  // empty: nothing happens
  slot.install(older->wait_state(), older->port());
  // Installing over a flow cancels it, which is how a newer flow takes over without the older
  // one's help.
  slot.install(newer->wait_state(), newer->port());
  EXPECT_EQ(older->wait_state()->load(), WaitOutcome::Cancelled);
  EXPECT_EQ(newer->wait_state()->load(), WaitOutcome::Waiting);
  // The older flow's release must not empty the slot of the newer one.
  slot.release_if_own(older->port());
  // Release compares ports: the older port no longer matches the slot, so the newer flow stays
  // installed.
  EXPECT_EQ(slot.current_port(), newer->port());
  slot.release_if_own(newer->port());
  EXPECT_FALSE(slot.current_port());
}

TEST(ListenerSlot, CancelAfterDoneOnlyEmptiesTheSlot) {
  auto listener = bind_loopback_listener();
  ASSERT_TRUE(listener);
  ListenerSlot slot;
  slot.install(listener->wait_state(), listener->port());
  // The flow finished but has not released the slot yet; a cancel arriving in that gap must not
  // turn its result into Cancelled.
  ASSERT_TRUE(listener->wait_state()->leave_waiting(WaitOutcome::Done));
  slot.cancel_waiting();
  EXPECT_EQ(listener->wait_state()->load(), WaitOutcome::Done);
  EXPECT_FALSE(slot.current_port());
}

TEST(ListenerTimeout, TimesOutAWaitingListenerAndLeavesAFinishedOneAlone) {
  auto waiting = bind_loopback_listener();
  auto finished = bind_loopback_listener();
  ASSERT_TRUE(waiting && finished);
  ASSERT_TRUE(finished->wait_state()->leave_waiting(WaitOutcome::Done));
  ASSERT_TRUE(start_listener_timeout_thread(waiting->wait_state(), waiting->port(), 50ms));
  ASSERT_TRUE(start_listener_timeout_thread(finished->wait_state(), finished->port(), 50ms));
  // The wake-up connection is what ends a blocked accept.
  const auto woken = platform::accept_connection(waiting->fd());
  EXPECT_NE(woken.handle, platform::kNoSocket);
  platform::close_socket(woken.handle);
  // No pause is needed before this check: the timer changes the state before it connects, so
  // whoever the connection wakes already sees TimedOut.
  EXPECT_EQ(waiting->wait_state()->load(), WaitOutcome::TimedOut);
  // Twice the timer's 50 ms, so the finished listener's timer has had time to run out and leave
  // Done alone.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(finished->wait_state()->load(), WaitOutcome::Done);
}

// Serves one connection with write_http_page and hands back what the client read.
std::string reply_of(std::string_view status, std::string_view body, std::chrono::milliseconds deadline_in) {
  auto listener = bind_loopback_listener();
  if (!listener) return "<no listener>";
  std::string reply;
  // The client blocks until its exchange is over, so it needs a thread of its own while this one
  // accepts and replies.
  std::thread client([&] { reply = testing::raw_exchange(listener->port(), "GET / HTTP/1.1\r\n\r\n"); });
  const auto connection = platform::accept_connection(listener->fd());
  write_http_page(connection.handle, status, body, std::chrono::steady_clock::now() + deadline_in);
  // Close before joining: if nothing was sent, closing is what tells the client that no reply is
  // coming.
  platform::close_socket(connection.handle);
  client.join();
  return reply;
}

TEST(HttpPage, RepliesAreExactAndNothingIsSentAfterTheDeadline) {
  const std::string headers =
      "Content-Type: text/html; charset=utf-8\r\nContent-Length: 0\r\nCache-Control: no-store\r\n"
      "Referrer-Policy: no-referrer\r\nContent-Security-Policy: default-src 'none'; style-src "
      "'unsafe-inline'\r\nConnection: close\r\n\r\n";
  EXPECT_EQ(reply_of("404 Not Found", "", 5s), "HTTP/1.1 404 Not Found\r\n" + headers);
  EXPECT_EQ(reply_of("400 Bad Request", "", 5s), "HTTP/1.1 400 Bad Request\r\n" + headers);
  auto ok = reply_of("200 OK", "<p>é</p>", 5s);
  // The length counts bytes, not characters: 3 for the opening tag, 2 for é in UTF-8 and 4 for the
  // closing tag make 9.
  EXPECT_NE(ok.find("Content-Length: 9\r\n"), std::string::npos);
  EXPECT_TRUE(ok.ends_with("\r\n\r\n<p>é</p>"));
  // The deadline is already 1 ms past when writing starts, so not even the status line goes out.
  EXPECT_EQ(reply_of("200 OK", "late", -1ms), "");
}

}  // namespace
}  // namespace qlm::qlmid
