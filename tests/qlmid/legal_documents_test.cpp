#include <gtest/gtest.h>

#include "flows_harness.hpp"

namespace qlm::qlmid {
namespace {

using testing::FlowsHarness;

nlohmann::json documents(const std::string& terms_url) {
  return {{"terms", {{"version", "2026-12-11"}, {"url", terms_url}}},
          {"privacy", {{"version", "2026-12-10"}, {"url", "https://quillmor.net/privacy"}}},
          {"locale", "en"}};
}

TEST(LegalDocuments, DocumentAddresses) {
  struct Case {
    const char* address;
    bool normal;
    bool local;
  } cases[] = {
      {"https://quillmor.net/terms", true, true},
      {"https://legal.QUILLMOR.net:8443/terms?x#y", true, true},
      {"https://evilquillmor.net/terms", false, true},
      {"https://quillmor.net.evil.test/terms", false, true},
      {"http://quillmor.net/terms", false, false},
      {"https://user@quillmor.net/terms", false, false},
      {"https://:pw@quillmor.net/terms", false, false},
      {"https://127.0.0.1:9000/terms", false, true},
      {"quillmor.net/terms", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_legal_document_address(c.address, false), c.normal) << c.address;
    EXPECT_EQ(is_legal_document_address(c.address, true), c.local) << c.address;
  }
}

TEST(LegalDocuments, FetchChecksTheRecordAndBothAddresses) {
  FlowsHarness h;
  struct Case {
    const char* name;
    std::string body;
    std::string expected;
  } cases[] = {
      {"good", documents("https://quillmor.net/terms").dump(), "ok"},
      {"extra key",
       [] {
         auto d = documents("https://quillmor.net/terms");
         d["extra"] = 1;
         return d.dump();
       }(),
       "ok"},
      {"no locale",
       [] {
         auto d = documents("https://quillmor.net/terms");
         d.erase("locale");
         return d.dump();
       }(),
       "CLIENT_BAD_RESPONSE"},
      {"terms on another domain", documents("https://elsewhere.test/terms").dump(), "CLIENT_BAD_RESPONSE"},
      {"terms over http", documents("http://quillmor.net/terms").dump(), "CLIENT_BAD_RESPONSE"},
  };
  for (const auto& c : cases) {
    h.fake->script("GET", "/v1/legal/documents", fakes::FakeReply::json(200, c.body));
    auto read = h.client->fetch_legal_documents("es, en;q=0.5");
    EXPECT_EQ(read ? std::string("ok") : serialize_account_error(read.error()).dump(),
              c.expected == "ok" ? "ok" : R"({"code":")" + c.expected + R"("})")
        << c.name;
  }
  const auto sent = h.fake->requests_to("GET", "/v1/legal/documents");
  EXPECT_EQ(sent[0].header("Accept-Language"), "es, en;q=0.5");
  EXPECT_FALSE(sent[0].header("Authorization"));
  h.fake->script("GET", "/v1/legal/documents", fakes::FakeReply::json(503, R"({"code":"UNAVAILABLE"})"));
  EXPECT_EQ(h.client->fetch_legal_documents(std::nullopt).error().code, "UNAVAILABLE");
}

TEST(LegalDocuments, AcceptingReplacesTheRestrictions) {
  FlowsHarness h;
  EXPECT_EQ(h.client->accept_consents({"t", "p"}, std::nullopt).error().code, "CLIENT_NO_SESSION");
  auto session = h.fake->issue_session("acc-1");
  session["restrictions"] = {"consent_outdated", "unproven_email"};
  ASSERT_TRUE(h.client->adopt_new_session(testing::session_from(session)));
  ASSERT_TRUE(h.client->has_consent_outdated_restriction());

  h.fake->script("POST", "/v1/me/consents",
                 fakes::FakeReply::json(200, R"({"restrictions":["a_1","Upper","",")" + std::string(65, 'x') +
                                                 R"(","unproven_email"]})"));
  auto view = h.client->accept_consents({"", ""}, "en");
  ASSERT_TRUE(view) << view.error().code;
  EXPECT_EQ(view->restrictions, (std::vector<std::string>{"a_1", "unproven_email"}));
  EXPECT_FALSE(h.client->has_consent_outdated_restriction());
  EXPECT_EQ(h.fake->requests_to("POST", "/v1/me/consents")[0].body,
            R"({"age_confirmed":true,"privacy_version":"","terms_version":""})");

  h.fake->script("POST", "/v1/me/consents", fakes::FakeReply::json(200, "{}"));
  EXPECT_TRUE(h.client->accept_consents({"t", "p"}, std::nullopt)->restrictions.empty());
  h.fake->script("POST", "/v1/me/consents", fakes::FakeReply::json(200, R"({"restrictions":null})"));
  EXPECT_EQ(h.client->accept_consents({"t", "p"}, std::nullopt).error().code, "CLIENT_BAD_RESPONSE");
}

}  // namespace
}  // namespace qlm::qlmid
