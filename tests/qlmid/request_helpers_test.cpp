/*
 * Checks the helpers that prepare account requests and filter their data. add_proof and
 * attach_device_token write into a JSON body that the caller owns, so the tests look at the body
 * after refusals as well as after successes. The remaining helpers take a value and give back only
 * what passes their check.
 */
#include "qlmid/request_helpers.hpp"

#include <gtest/gtest.h>

#include "client_harness.hpp"

namespace qlm::qlmid {
namespace {

using platform::SecretText;

// A code must be exactly six digits and is kept as text, so the leading zero of "012345" survives.
// A password only has to be non-empty.
TEST(AddProof, PasswordOrSixDigitCode) {
  struct Case {
    Proof::Method method;
    const char* value;
    const char* expected_body;  // nullptr: refused
  };
  const Case cases[] = {
      {Proof::Method::Password, "hunter2", R"({"keep":1,"password":"hunter2"})"},
      {Proof::Method::Password, "", nullptr},
      {Proof::Method::EmailCode, "012345", R"({"email_code":"012345","keep":1})"},
      {Proof::Method::EmailCode, "01234", nullptr},
      {Proof::Method::EmailCode, "0123456", nullptr},
      {Proof::Method::EmailCode, "01234a", nullptr},
      {Proof::Method::EmailCode, " 12345", nullptr},
  };
  for (const auto& c : cases) {
    // The unrelated key shows that the helper adds to the body and does not rebuild it.
    nlohmann::json body{{"keep", 1}};
    auto result = add_proof(body, Proof{c.method, SecretText(std::string_view(c.value))});
    if (c.expected_body) {
      ASSERT_TRUE(result) << c.value;
      EXPECT_EQ(body.dump(), c.expected_body);
    } else {
      ASSERT_FALSE(result) << c.value;
      EXPECT_EQ(result.error(), account_error_from_message("CLIENT_INVALID_INPUT"));
      // A refused proof leaves the body exactly as it was.
      EXPECT_EQ(body.dump(), R"({"keep":1})");
    }
  }
  // A password already in the body is overwritten.
  nlohmann::json replaced{{"password", "old"}};
  ASSERT_TRUE(add_proof(replaced, Proof{Proof::Method::Password, SecretText(std::string_view("new"))}));
  EXPECT_EQ(replaced["password"], "new");
}

TEST(AttachDeviceToken, OnlyWellShapedTokensOfAPersistedDevice) {
  testing::ClientHarness h;
  const std::string token = fakes::random_service_token("qlmd_");
  nlohmann::json body = nlohmann::json::object();
  attach_device_token(*h.client, body, std::nullopt);
  // Dropping the first character spoils the token's shape; such a token is left out silently, as
  // is an absent one.
  attach_device_token(*h.client, body, SecretText(token.substr(1)));
  EXPECT_FALSE(body.contains("device_token"));
  attach_device_token(*h.client, body, SecretText(token));
  EXPECT_EQ(body["device_token"], token);

  testing::ClientHarness unpersisted;
  // Must be set before the device id is first read. The failed load leaves the device unpersisted,
  // and then even the well-shaped token is not attached.
  unpersisted.credentials->fail_load = true;
  nlohmann::json other = nlohmann::json::object();
  attach_device_token(*unpersisted.client, other, SecretText(token));
  EXPECT_FALSE(other.contains("device_token"));
}

TEST(ShortTexts, CountCharactersNotBytes) {
  std::string kept;
  // The two bytes are one character in UTF-8. With "e" added the text has 255 characters and is
  // refused, so the limit is 254 characters.
  for (int i = 0; i < 254; ++i) kept += "\xC3\xA9";  // 254 characters, 508 bytes
  EXPECT_TRUE(keep_short_text(kept));
  EXPECT_FALSE(keep_short_text(kept + "e"));
  EXPECT_FALSE(keep_short_text(std::nullopt));
  EXPECT_EQ(keep_known_availability_reason("taken"), "taken");
  EXPECT_FALSE(keep_known_availability_reason("Taken"));
  const std::string valid = fakes::random_service_token("qlmd_");
  std::vector<DeviceTokenEntry> entries;
  entries.push_back({"a@x", SecretText(valid)});
  // Has the right prefix but not the full shape, so its entry is dropped and the other one stays.
  entries.push_back({"b@x", SecretText(std::string_view("qlmd_short"))});
  auto retained = retain_valid_device_tokens(std::move(entries));
  ASSERT_EQ(retained.size(), 1u);
  EXPECT_EQ(retained[0].email, "a@x");
}

}  // namespace
}  // namespace qlm::qlmid
