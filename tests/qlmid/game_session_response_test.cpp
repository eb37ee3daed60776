#include "qlmid/game_session_response.hpp"

#include <gtest/gtest.h>

namespace qlm::qlmid {
namespace {

TEST(GameSessionResponse, VoiceIdentifiersOptional) {
  const std::string voice =
      R"({"productId":"p","sandboxId":"s","deploymentId":"d","clientId":"c","clientSecret":"x"})";
  auto with_voice = decode_game_session_response(R"({"exchangeCode":"code","eosVoice":)" + voice + "}");
  ASSERT_TRUE(with_voice);
  EXPECT_EQ(with_voice->exchange_code.reveal(), "code");
  ASSERT_TRUE(with_voice->eos_voice);
  EXPECT_EQ(with_voice->eos_voice->client_secret.reveal(), "x");
  for (const char* none : {R"({"exchangeCode":"code"})", R"({"exchangeCode":"code","eosVoice":null})",
                           R"(  {"exchangeCode":"code","eosVoice":  null, "other": 1} )"}) {
    auto read = decode_game_session_response(none);
    ASSERT_TRUE(read) << none;
    EXPECT_FALSE(read->eos_voice) << none;
  }
  for (const char* bad :
       {R"({"exchangeCode":"code","eosVoice":{}})", R"({"exchangeCode":"code","eosVoice":"v"})",
        R"({"eosVoice":null})", R"({"exchangeCode":"a","exchangeCode":"a"})", R"({"exchangeCode":5})"}) {
    EXPECT_FALSE(decode_game_session_response(bad)) << bad;
  }
}

}  // namespace
}  // namespace qlm::qlmid
