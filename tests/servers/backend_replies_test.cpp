/*
 * Feeds JSON text to the readers of backend replies and checks which texts they refuse and what
 * the accepted ones hold. Accepted status and policy records also go back through
 * commands::record_reply, which pins the written form: its member order, the defaults filled in
 * and the unknown members left out. The policy tests build their input from a small valid record,
 * so that a refusal can be traced to the one part that was changed.
 */
#include "servers/backend_replies.hpp"

#include <gtest/gtest.h>

#include "commands/server_commands.hpp"
#include "servers/native_policy.hpp"

namespace qlm::servers {
namespace {

TEST(BackendReplies, StatusReadsStrictlyAndWritesBackWhatWasGiven) {
  auto plain = read_native_server_status(R"({"online":true,"supportedBuildChangelist":647472})");
  ASSERT_TRUE(plain);
  EXPECT_EQ(commands::record_reply(*plain).dump(), R"({"online":true,"supportedBuildChangelist":647472})");
  // An empty officialPlay or signIn object counts as present and takes its defaults: available
  // true, discord true, google false. The unknown member is skipped however deep it nests, and it
  // is not written back.
  auto empty_parts = read_native_server_status(
      R"({"online":false,"supportedBuildChangelist":1,"officialPlay":{},"signIn":{},"extra":{"deep":[[[[[[[[[1]]]]]]]]]}})");
  ASSERT_TRUE(empty_parts);
  EXPECT_EQ(commands::record_reply(*empty_parts).dump(),
            R"({"online":false,"supportedBuildChangelist":1,"officialPlay":{"available":true},)"
            R"("signIn":{"discord":true,"google":false}})");
  // Blanks around the object and another member order are accepted. 4294967295 is the largest
  // 32-bit unsigned value, and the list of bad replies below holds the next one up.
  auto with_message = read_native_server_status(
      R"( {"officialPlay":{"available":false,"message":"Back at 18:00"},"online":true,"supportedBuildChangelist":4294967295} )");
  ASSERT_TRUE(with_message);
  EXPECT_EQ(commands::record_reply(*with_message->official_play).dump(),
            R"({"available":false,"message":"Back at 18:00"})");
  // A null officialPlay reads as an absent one, while a null inside the object, as in the bad list
  // below, refuses the whole reply.
  EXPECT_FALSE(
      read_native_server_status(R"({"online":true,"supportedBuildChangelist":1,"officialPlay":null})")
          ->official_play);

  // A reply is refused as a whole for one bad member. 1e3 fails although it equals 1000, since the
  // changelist must be written as a plain integer, and a repeated member fails even when both
  // values agree.
  for (const char* bad : {
           R"({"online":true})",
           R"({"online":true,"supportedBuildChangelist":-1})",
           R"({"online":true,"supportedBuildChangelist":1.5})",
           R"({"online":true,"supportedBuildChangelist":1e3})",
           R"({"online":true,"supportedBuildChangelist":4294967296})",
           R"({"online":"true","supportedBuildChangelist":1})",
           R"({"online":true,"online":true,"supportedBuildChangelist":1})",
           R"({"online":true,"supportedBuildChangelist":1,"officialPlay":{"available":null}})",
           R"({"online":true,"supportedBuildChangelist":1} trailing)",
           R"([true,1])",
           "<html>up</html>",
       }) {
    EXPECT_FALSE(read_native_server_status(bad)) << bad;
  }
  // read_server_status needs the changelist alone: it accepts a missing online, or one of the
  // wrong type, where the native reader refuses a reply without it.
  EXPECT_EQ(read_server_status(R"({"supportedBuildChangelist":647472})")->supported_build_changelist,
            647472u);
  EXPECT_FALSE(read_native_server_status(R"({"supportedBuildChangelist":647472})"));
  EXPECT_EQ(read_server_status(R"({"online":"x","supportedBuildChangelist":7})")->supported_build_changelist,
            7u);
}

TEST(BackendReplies, ErrorEnvelopeAndPresence) {
  // Null and missing mean the same at both levels: the envelope reads well and has no code. An
  // error that is a plain string is a broken envelope instead.
  for (const char* none : {R"({"error":{"code":null}})", R"({"error":null})", R"({})", R"({"error":{}})"}) {
    auto e = read_error_envelope(none);
    ASSERT_TRUE(e) << none;
    EXPECT_FALSE(e->error && e->error->code) << none;
  }
  EXPECT_EQ(read_error_envelope(R"({"error":{"code":"X","permanent":true}})")->error->code, "X");
  EXPECT_FALSE(read_error_envelope(R"({"error":"X"})"));
  for (const char* none : {R"({"realm":null})", R"({})"})
    EXPECT_FALSE(read_presence_view(none)->realm) << none;
  // This realm lacks hostOnline, and that refuses the whole view instead of defaulting to false.
  EXPECT_FALSE(read_presence_view(R"({"realm":{"name":"a","serving":true,"hubReady":true}})"));
  auto view =
      read_presence_view(R"({"realm":{"name":"a","serving":true,"hubReady":false,"hostOnline":true}})");
  ASSERT_TRUE(view && view->realm);
  EXPECT_TRUE(view->realm->host_online);
}

// Appends the member after a complete valid policy; an empty name leaves the policy as it is. The
// value goes in as raw JSON, so strings must bring their own quotes, and naming a member the
// policy already has produces a duplicate.
std::string policy_with(const std::string& member, const std::string& value) {
  std::string body = R"({"policyVersion":"1","roles":[],"channel":"stable","managedFeatureIds":[],)"
                     R"("logUpload":{"auto":true},"guardEnforcement":"g","diagnosticsProfile":"d")";
  if (!member.empty()) body += ",\"" + member + "\":" + value;
  return body + "}";
}

TEST(NativePolicy, ReadsTheRecordAndRefusesAnyBrokenMember) {
  auto p = read_native_policy(policy_with("", ""));
  ASSERT_TRUE(p);
  // coopHunts is optional and reads as false when missing, yet it is written back; a null for it
  // is refused below.
  EXPECT_FALSE(p->coop_hunts);
  EXPECT_TRUE(p->log_upload.automatic);
  EXPECT_EQ(
      commands::record_reply(*p).dump(),
      R"({"policyVersion":"1","roles":[],"channel":"stable","managedFeatureIds":[],"logUpload":{"auto":true},)"
      R"("guardEnforcement":"g","diagnosticsProfile":"d","coopHunts":false})");
  EXPECT_TRUE(read_native_policy(policy_with("extra", R"({"any":[1,{"x":null}]})")));
  EXPECT_TRUE(read_native_policy(policy_with("coopHunts", "true"))->coop_hunts);
  // Among the refusals are a missing, empty or null logUpload, a null or mixed roles list, a
  // duplicate channel, text after the object, and the record given as an array of values.
  for (
      const auto& bad : {
          std::string(
              R"({"policyVersion":"1","roles":[],"channel":"stable","managedFeatureIds":[],"guardEnforcement":"g","diagnosticsProfile":"d"})"),
          std::string(
              R"({"policyVersion":"1","roles":[],"channel":"stable","managedFeatureIds":[],"logUpload":{},"guardEnforcement":"g","diagnosticsProfile":"d"})"),
          std::string(
              R"({"policyVersion":"1","roles":[],"channel":"stable","managedFeatureIds":[],"logUpload":null,"guardEnforcement":"g","diagnosticsProfile":"d"})"),
          std::string(
              R"({"policyVersion":"1","roles":null,"channel":"stable","managedFeatureIds":[],"logUpload":{"auto":true},"guardEnforcement":"g","diagnosticsProfile":"d"})"),
          std::string(
              R"({"policyVersion":"1","roles":["a",1],"channel":"stable","managedFeatureIds":[],"logUpload":{"auto":true},"guardEnforcement":"g","diagnosticsProfile":"d"})"),
          policy_with("channel", R"("stable")"),
          policy_with("coopHunts", "null"),
          policy_with("", "") + " x",
          std::string(R"(["1",[],"stable",[],[true],"g","d",false])"),
      }) {
    EXPECT_FALSE(read_native_policy(bad)) << bad;
  }
}

TEST(NativePolicy, SizesCountsAndFeatureIdsAreCapped) {
  // Appending the index keeps the ids distinct: ids(2, "f.") gives ["f.0","f.1"].
  auto ids = [](std::size_t n, const std::string& id) {
    std::string out = "[";
    for (std::size_t i = 0; i < n; ++i) out += (i ? ",\"" : "\"") + id + std::to_string(i) + "\"";
    return out + "]";
  };
  auto with_ids = [](const std::string& list) {
    return R"({"policyVersion":"1","roles":[],"channel":"stable","managedFeatureIds":)" + list +
           R"(,"logUpload":{"auto":true},"guardEnforcement":"g","diagnosticsProfile":"d"})";
  };
  // 256 ids are the most a policy may list; 257 is the first count refused.
  EXPECT_TRUE(read_native_policy(with_ids(ids(256, "f."))));
  EXPECT_FALSE(read_native_policy(with_ids(ids(257, "f."))));
  EXPECT_FALSE(read_native_policy(with_ids(ids(5000, "f"))));
  for (const char* id : {"../x", "a/b", "C:", "UPPER", "a b", "", "\xC3\xA9"})
    EXPECT_FALSE(read_native_policy(with_ids(std::string("[\"") + id + "\"]"))) << id;
  // An id may have up to 64 characters, and dots, underscores and hyphens are allowed in it. One
  // bad id refuses the whole policy.
  EXPECT_TRUE(read_native_policy(with_ids("[\"" + std::string(64, 'a') + "\",\"a.b_c-1\"]")));
  EXPECT_FALSE(read_native_policy(with_ids("[\"" + std::string(65, 'a') + "\"]")));
  // Unknown members are otherwise ignored, so it is the size of this one, 70,000 characters, that
  // gets the policy refused.
  EXPECT_FALSE(read_native_policy(policy_with("x", "\"" + std::string(70'000, 'x') + "\"")));
  const std::string long_channel =
      R"({"policyVersion":"1","roles":[],"channel":")" + std::string(257, 'c') +
      R"(","managedFeatureIds":[],"logUpload":{"auto":true},"guardEnforcement":"g","diagnosticsProfile":"d"})";
  EXPECT_FALSE(read_native_policy(long_channel));
}

// The value may come as an object with auto or as an array holding exactly one boolean. Bare
// booleans, longer arrays and a repeated auto give no value, which differs from a value of false.
TEST(NativePolicy, LogUploadReadsObjectsAndTheOneValueArray) {
  EXPECT_EQ(read_native_log_upload(R"({"auto":true,"other":{"x":1}})"), true);
  EXPECT_EQ(read_native_log_upload(R"([false])"), false);
  for (const char* bad : {R"({})", R"({"auto":true,"auto":true})", R"({"auto":"true"})", R"([])",
                          R"([true,1])", "true", "null"})
    EXPECT_FALSE(read_native_log_upload(bad)) << bad;
}

}  // namespace
}  // namespace qlm::servers
