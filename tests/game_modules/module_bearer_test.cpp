// The bearer sender of the social and in-game-name calls: each request keeps its own time limit,
// and a transport failure becomes the code and status the callers answer.
#include "game_modules/module_bearer.hpp"

#include <gtest/gtest.h>

#include "fakes/module_service.hpp"
#include "game_modules/module_http.hpp"
#include "module_support.hpp"
#include "support/wine.hpp"

namespace qlm::game_modules {
namespace {

using fakes::FakeReply;
using fakes::ModuleServiceFake;
using namespace std::chrono_literals;

struct Bearer : ::testing::Test {
  Bearer() { testing::use_test_authority(); }
  ModuleServiceFake fake;
  BearerRequest request(std::optional<std::chrono::milliseconds> total) {
    BearerRequest r;
    r.url = fake.news_base() + "/slow";
    r.access_token = "msa_token-of-the-test";
    r.total_timeout = total;
    return r;
  }
};

// A client of 1 s that waits for the longest of its requests (3 s), as the in-game-name client
// does for its claim: a reply after 1.5 s reaches the request that allows 3 s.
TEST_F(Bearer, ARequestKeepsItsOwnLongerTimeLimit) {
  FakeReply slow = FakeReply::json(200, "{}");
  slow.delay = 1500ms;
  fake.script("GET", ModuleServiceFake::path("/slow"), slow);
  SharedModuleClient longest({1s, 1s, 16'384, 3s});
  auto answered = send_bearer_request(**longest.get(), request(3s));
  ASSERT_TRUE(answered) << answered.error().code;
  EXPECT_EQ(answered->status, 200);
  EXPECT_EQ(fake.requests()[0].header("Authorization"), "Bearer msa_token-of-the-test");

  // Its own default still holds for a request that sets none.
  fake.script("GET", ModuleServiceFake::path("/slow"), slow);
  EXPECT_EQ(send_bearer_request(**longest.get(), request(std::nullopt)).error(),
            (ModuleError{"SERVER_UNAVAILABLE", 0}));
}

TEST_F(Bearer, TransportFailuresBecomeCodes) {
  SharedModuleClient small({1s, 2s, 16, std::nullopt});
  fake.script("GET", ModuleServiceFake::path("/slow"), FakeReply::json(200, std::string(64, ' ')));
  EXPECT_EQ(send_bearer_request(**small.get(), request(std::nullopt)).error(),
            (ModuleError{"INVALID_RESPONSE", 200}));
  fake.script("GET", ModuleServiceFake::path("/slow"), FakeReply::json(503, "{}"));
  EXPECT_EQ(send_bearer_request(**small.get(), request(std::nullopt))->status,
            503);  // any status is an answer
}

TEST_F(Bearer, AReplyCutMidBodyIsServerUnavailable) {
  if (test::under_wine()) GTEST_SKIP() << "Wine's WinHTTP ends a chunked body cut short as if it were whole";
  SharedModuleClient small({1s, 2s, 16, std::nullopt});
  fake.script("GET", ModuleServiceFake::path("/slow"), FakeReply::broken("{\"a\":1}"));
  const auto cut = send_bearer_request(**small.get(), request(std::nullopt));
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().code, "SERVER_UNAVAILABLE");
}

}  // namespace
}  // namespace qlm::game_modules
