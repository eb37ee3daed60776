#include "app/coded_error.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/temp_folder.hpp"
#include "test_session_sink.hpp"

namespace qlm::app {
namespace {

TEST(CodedError, DetailValuesKeptAndDropped) {
  struct Case {
    std::string value;
    bool kept;
  } cases[] = {
      {"plain", true},
      {std::string(64, 'x'), true},
      {std::string(65, 'x'), false},
      {"", false},
      {"a+b-c.d:e_f 9", true},
      {"back\\slash", false},
      {"a/b", false},
      {"paren(", false},
      {"quote\"", false},
      {"comma,", false},
      {"line\nbreak", false},
      {"caf\xC3\xA9", false},  // non-ASCII
      {"os error 5", false},
      {"Access denied os error", false},
      {"OS ERROR 5", true},  // the check is case-sensitive
      {"D:", false},
      {"c:tmp", false},
      {"12:30", true},
      {"D", true},
      {":D", true},
  };
  for (const auto& c : cases) {
    const std::string text = format_coded_error("CORE_X", {{"name", c.value}});
    EXPECT_EQ(text, c.kept ? "CORE_X {\"name\":\"" + c.value + "\"}" : "CORE_X") << c.value;
  }
}

TEST(CodedError, KeysSortedByBytesAndLastWins) {
  EXPECT_EQ(format_coded_error("CORE_A"), "CORE_A");
  EXPECT_EQ(format_coded_error("CORE_A", {{"b", "2"}, {"a", "1"}}), "CORE_A {\"a\":\"1\",\"b\":\"2\"}");
  EXPECT_EQ(format_coded_error("CORE_A", {{"name", "one"}, {"name", "two"}}), "CORE_A {\"name\":\"two\"}");
  // A dropped later entry leaves the earlier value of the same key in place.
  EXPECT_EQ(format_coded_error("CORE_A", {{"name", "one"}, {"name", "x/y"}}), "CORE_A {\"name\":\"one\"}");
  EXPECT_EQ(format_coded_error("CORE_A", {{"free", "C:\\"}}), "CORE_A");
  EXPECT_EQ(format_coded_error("CORE_A", {{"Z", "1"}, {"a", "2"}, {"_", "3"}}),
            "CORE_A {\"Z\":\"1\",\"_\":\"3\",\"a\":\"2\"}");
}

// The failure keeps its code apart from the details it may show, so a caller chooses by the code
// whatever details came with it, and two failures that read the same are equal.
TEST(CodedError, KeepsTheCodeApartFromTheDetailsItShows) {
  const CodedError e("CORE_A", {{"name", "one"}, {"path", "C:\\Games"}, {"count", "3"}, {"name", "two"}});
  EXPECT_EQ(e.code(), "CORE_A");
  EXPECT_EQ(e.details(), (Details{{"count", "3"}, {"name", "two"}}));
  EXPECT_EQ(e.text(), "CORE_A {\"count\":\"3\",\"name\":\"two\"}");
  EXPECT_EQ(e, CodedError("CORE_A", {{"name", "two"}, {"count", "3"}}));
  EXPECT_NE(e, CodedError("CORE_A", {{"count", "3"}}));
  EXPECT_NE(e, CodedError("CORE_B", {{"count", "3"}, {"name", "two"}}));
  EXPECT_EQ(CodedError("CORE_A", {{"path", "a/b"}}), CodedError("CORE_A"));
  EXPECT_EQ(CodedError("CORE_A").text(), "CORE_A");
}

class CoreErrorLogTest : public ::testing::Test {
 protected:
  void SetUp() override { env.set("LOCALAPPDATA", tmp.path().string()); }
  std::string main_log() const { return test::read_file(tmp.path() / "QUILLMOR" / "Logs" / "launcher.log"); }
  test::TempFolder tmp;
  test::EnvGuard env;
};

TEST_F(CoreErrorLogTest, DetailIsSingleLineQuotedAndCut) {
  testing::internal::CaptureStderr();
  log_core_error("CORE_X", "line\nbreak\tand \"quote\" \\");
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string expected = "core error CORE_X: \"line break and \\\"quote\\\" \\\\\"";
  EXPECT_NE(main_log().find("] " + expected + "\n"), std::string::npos) << main_log();
  EXPECT_EQ(err, "[launcher] " + expected + "\n");

  log_core_error("CORE_Y", std::string(500, 'a') + std::string(100, 'b'));
  EXPECT_NE(main_log().find("core error CORE_Y: \"" + std::string(500, 'a') + "\"\n"), std::string::npos);
}

TEST_F(CoreErrorLogTest, CutCountsCharactersNotAddedBackslashes) {
  log_core_error("CORE_Z", std::string(499, 'q') + "\"\"\"");
  EXPECT_NE(main_log().find("core error CORE_Z: \"" + std::string(499, 'q') + "\\\"\"\n"), std::string::npos);
  // Multi-byte characters count once each.
  std::string cyr;
  for (int i = 0; i < 600; ++i) cyr += "Ж";
  log_core_error("CORE_W", cyr);
  std::string want;
  for (int i = 0; i < 500; ++i) want += "Ж";
  EXPECT_NE(main_log().find("core error CORE_W: \"" + want + "\"\n"), std::string::npos);
}

TEST_F(CoreErrorLogTest, LaunchCodesAreMirroredToOpenSession) {
  auto& sink = test::TestSessionSink::instance();
  sink.open(tmp.path() / "session-1");
  testing::internal::CaptureStderr();
  log_core_error("CORE_LAUNCH_TICKET_FAILED", "boom");
  log_core_error("CORE_INSTALL_CONFIG_FAILED", "other");
  testing::internal::GetCapturedStderr();
  const auto lines = sink.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            (tmp.path() / "session-1").string() + "|core error CORE_LAUNCH_TICKET_FAILED: \"boom\"");
  EXPECT_NE(main_log().find("CORE_LAUNCH_TICKET_FAILED"), std::string::npos);
  EXPECT_NE(main_log().find("CORE_INSTALL_CONFIG_FAILED"), std::string::npos);
  sink.open(std::nullopt);
  log_core_error("CORE_LAUNCH_TICKET_FAILED", "no session");
  EXPECT_TRUE(sink.lines().empty());
}

TEST_F(CoreErrorLogTest, UnderlyingErrorReachesLogOnly) {
  testing::internal::CaptureStderr();
  const std::string text =
      core_error_with_detail("CORE_DOWNLOAD_FAILED", {{"path", "C:\\Games"}, {"status", "503"}},
                             std::make_error_code(std::errc::permission_denied))
          .text();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(text, "CORE_DOWNLOAD_FAILED {\"status\":\"503\"}");
  EXPECT_NE(main_log().find("core error CORE_DOWNLOAD_FAILED: \"Permission denied (os error 13)\""),
            std::string::npos)
      << main_log();
  struct StoreError {
    std::string message() const { return "keyring locked"; }
  };
  EXPECT_EQ(core_error_with_detail("CORE_AUTH_STORE", {}, StoreError{}).text(), "CORE_AUTH_STORE");
  EXPECT_EQ(core_error_with_detail("CORE_N", {}, 42).text(), "CORE_N");
  EXPECT_EQ(core_error_with_detail("CORE_J", {}, std::runtime_error("reader: bad byte")).text(), "CORE_J");
  struct WithMember {
    std::string message = "member text";
  };
  EXPECT_EQ(core_error_with_detail("CORE_M", {}, WithMember{}).text(), "CORE_M");
  EXPECT_NE(main_log().find("core error CORE_J: \"reader: bad byte\""), std::string::npos);
  EXPECT_NE(main_log().find("core error CORE_M: \"member text\""), std::string::npos);
  EXPECT_NE(main_log().find("core error CORE_AUTH_STORE: \"keyring locked\""), std::string::npos);
  EXPECT_NE(main_log().find("core error CORE_N: \"42\""), std::string::npos);
}

TEST_F(CoreErrorLogTest, SecretsInErrorTextsAreScrubbed) {
  testing::internal::CaptureStderr();
  log_core_error("CORE_AUTH_FAILED", "request https://u:p@acc.example/token?refresh_token=abc failed");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(main_log().find("abc"), std::string::npos);
  EXPECT_EQ(main_log().find("u:p"), std::string::npos);
  EXPECT_EQ(err.find("abc"), std::string::npos);
  EXPECT_NE(main_log().find("https://acc.example/token failed"), std::string::npos);
}

}  // namespace
}  // namespace qlm::app
