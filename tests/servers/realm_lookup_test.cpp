/*
 * Drives the realm lookup and the host key confirmation against a fake HTTP backend, a server list
 * in a temporary folder and a clock that moves only when a test moves it. A lookup leaves its
 * result in the shared cache; the confirmation picks it up there, asks a scripted prompt and
 * writes the key into the list file. A confirmation with no usable lookup in the cache is refused,
 * so the order is lookup first, then confirm.
 */
#include "servers/realm_lookup.hpp"

#include <gtest/gtest.h>

#include <deque>

#include "fakes/game_backend.hpp"
#include "platform/http/http_client.hpp"
#include "platform/settings/service_settings.hpp"
#include "servers/local_server_consent.hpp"
#include "servers/server_list_file.hpp"
#include "support/temp_folder.hpp"

namespace qlm::servers {
namespace {

using namespace std::chrono_literals;
using Clock = RealmLookupCache::Clock;

const std::string kKey = "MCowBQYDK2VwAyEAGb9ECWmEzf6FQbrBZ9w7lshQhqowtrbLDFw4rXAxZuE=";

// The directory over HTTPS against the fake, read through the launcher's reply reader.
RealmDirectory fake_directory(const fakes::GameBackendFake& backend) {
  platform::HttpClientOptions options;
  options.ca_bundle = platform::service_settings().ca_bundle;
  auto client = *platform::HttpClient::create(options);
  // The client and the base address are captured by value because the returned function outlives
  // this call's locals.
  return [client, base = backend.base_url()](
             std::string_view realm,
             const std::optional<std::string>&) -> std::expected<RealmLookup, app::CodedError> {
    auto reply = client->send(
        {platform::HttpMethod::Get, base + "/launcher/v1/realms/by-name/" + std::string(realm), {}, {}});
    // No reply at all and a reply with a status other than 200 get codes of their own; only the
    // body of a 200 reaches read_realm_lookup_reply.
    if (!reply) return std::unexpected(app::CodedError{"CORE_AUTH_CANT_REACH_SERVER"});
    if (reply->status != 200) return std::unexpected(app::CodedError{"CORE_AUTH_SERVER_STATUS"});
    return read_realm_lookup_reply(reply->body);
  };
}

// The record carries no fingerprint, so the one a lookup reports has to be worked out from the
// key, unless a test adds the field.
nlohmann::json realm_record(const std::string& name, const std::string& key = kKey) {
  return {{"name", name}, {"hostName", "Mira"}, {"hostPublicKey", key}, {"online", true}, {"serving", false}};
}

// Each test starts with one realm entry in the list, and the helpers work on its id. lookup() and
// confirm() turn results into short texts, so one comparison covers both success and the error
// code.
class RealmLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto realm = add_server_body(dir_.path(), {ServerKind::ashveil_realm, {}, {}, "ember-hold"});
    ASSERT_TRUE(realm);
    id_ = realm->id;
    // The record's name differs from the entry's in case only; the lookup has to accept that.
    backend_.set_realm("ember-hold", realm_record("Ember-Hold"));
  }
  std::string lookup() {
    auto r = realm_lookup(dir_.path(), id_, cache_, directory_);
    return r ? "ok" : r.error().text();
  }
  // Each prompt takes the next scripted answer; the texts it was shown are kept.
  std::string confirm() {
    auto prompt = [this](const app::DialogTexts& texts) -> app::PromptResult {
      shown_.push_back(texts);
      // An unscripted prompt counts as declined, so it shows up as "null" from confirm() instead
      // of reading the front of an empty deque.
      if (answers_.empty()) return false;
      auto a = answers_.front();
      answers_.pop_front();
      return a;
    };
    auto r = confirm_realm_host_key(dir_.path(), id_, cache_, prompt, "en", consent_);
    if (!r) return r.error().text();
    return *r ? "list" : "null";
  }
  std::optional<std::string> stored_key() {
    // Reads the file again on each call, so it sees what was really stored. The entry must still
    // be in the list, as the result of find_entry is used unchecked.
    return find_entry(load_servers_file_in(dir_.path()), id_)->host_public_key;
  }

  test::TempFolder dir_;
  fakes::GameBackendFake backend_;
  // Tests move this by hand, in one case backwards, and the cache sees the change at its next
  // reading.
  Clock::time_point now_ = Clock::time_point{} + 1000h;
  RealmLookupCache cache_{[this] { return now_; }};
  // Must stay below backend_: members are initialized in the order they are declared, and this one
  // reads the fake's address at once.
  RealmDirectory directory_ = fake_directory(backend_);
  LocalServerConsent consent_{
      [this]() -> std::expected<std::filesystem::path, app::CodedError> { return dir_.path(); }};
  std::deque<app::PromptResult> answers_;
  std::vector<app::DialogTexts> shown_;
  std::string id_;
};

TEST_F(RealmLookupTest, LookupThenConfirmStoresTheKeyNeverTheFingerprint) {
  auto found = realm_lookup(dir_.path(), id_, cache_, directory_);
  ASSERT_TRUE(found) << found.error().text();
  EXPECT_EQ(found->fingerprint, host_key_fingerprint(kKey));
  EXPECT_TRUE(found->fingerprint.starts_with("SHA256:"));
  answers_ = {true};
  EXPECT_EQ(confirm(), "list");
  EXPECT_EQ(stored_key(), kKey);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].title, "Join this realm?");
  EXPECT_NE(shown_[0].body.find("Realm: \"ember-hold\""), std::string::npos);  // the entry's spelling
  EXPECT_NE(shown_[0].body.find("Host key: " + host_key_fingerprint(kKey)), std::string::npos);
  EXPECT_NE(shown_[0].body.find("Host: \"Mira\""), std::string::npos);
  // The lookup was used up; the same key again needs no prompt.
  EXPECT_EQ(confirm(), "REALM_LOOKUP_REQUIRED");
  ASSERT_EQ(lookup(), "ok");
  // No answer is scripted here, so a prompt would have been declined and returned "null"; "list"
  // shows that the stored key matched and nobody was asked.
  EXPECT_EQ(confirm(), "list");
  EXPECT_EQ(shown_.size(), 1u);
  // A new key asks to trust the new host.
  backend_.set_realm("ember-hold", realm_record("ember-hold", std::string(40, 'N')));
  ASSERT_EQ(lookup(), "ok");
  answers_ = {true};
  EXPECT_EQ(confirm(), "list");
  EXPECT_EQ(shown_.back().title, "Trust the new host?");
  EXPECT_EQ(stored_key(), std::string(40, 'N'));
}

TEST_F(RealmLookupTest, LifetimeAndCooldownOnTheClock) {
  ASSERT_EQ(lookup(), "ok");
  // A lookup lives for 300 s. At 299.9 s it can still be confirmed, and further down exactly 300 s
  // is already too old.
  now_ += 299s + 900ms;
  answers_ = {false};
  EXPECT_EQ(confirm(), "null");  // still usable at 299.9 s; declined
  now_ += 4s + 900ms;
  // 4.9 s after the refusal, inside the 5 s cooldown. The lookup is 304.8 s old by now, yet the
  // answer is the cooldown code, so the cooldown is checked before the lookup.
  EXPECT_EQ(confirm(), "REALM_PROMPT_COOLDOWN");
  now_ += 100ms;
  EXPECT_EQ(confirm(), "REALM_LOOKUP_REQUIRED");  // 5 s after: the declined lookup is gone
  ASSERT_EQ(lookup(), "ok");
  now_ += 300s;
  EXPECT_EQ(confirm(), "REALM_LOOKUP_REQUIRED");
  EXPECT_FALSE(stored_key());
}

TEST_F(RealmLookupTest, ABusyPromptKeepsTheLookupForARetry) {
  ASSERT_EQ(lookup(), "ok");
  // The first answer is an error, not a refusal: the prompt could not be shown, so the lookup must
  // not be used up.
  answers_ = {std::unexpected(app::CodedError{"CORE_REALM_PROMPT_BUSY"}), true};
  EXPECT_EQ(confirm(), "CORE_REALM_PROMPT_BUSY");
  // Well inside the 300 s lifetime, so the kept lookup still counts.
  now_ += 10s;
  EXPECT_EQ(confirm(), "list");
  // One request in total: the retry used the cached lookup and did not ask the directory again.
  EXPECT_EQ(backend_.count("GET", "/launcher/v1/realms/by-name/ember-hold"), 1u);
}

TEST_F(RealmLookupTest, ALookupOfOneServerPrunesExpiredOnesOfAll) {
  auto other = add_server_body(dir_.path(), {ServerKind::ashveil_realm, {}, {}, "ash-vale"});
  backend_.set_realm("ash-vale", realm_record("ash-vale"));
  ASSERT_EQ(lookup(), "ok");
  now_ += 301s;
  ASSERT_TRUE(realm_lookup(dir_.path(), other->id, cache_, directory_));
  // Back at 299 s the first lookup would be young enough again if it were still cached. The
  // refusal below therefore shows that it was removed, not merely judged too old.
  now_ -= 2s;  // a clock read before the prune: the entry was already dropped
  EXPECT_EQ(confirm(), "REALM_LOOKUP_REQUIRED");
}

TEST_F(RealmLookupTest, DirectoryRepliesThatAreRefused) {
  // Each record is paired with the text lookup() must give. A key of 5 characters is refused and
  // one of 20 is accepted once its line break is trimmed. A name with a space in it or a record
  // without its "online" and "serving" fields makes the whole reply invalid.
  const std::pair<nlohmann::json, std::string> cases[] = {
      {[] {
         auto r = realm_record("ember-hold");
         r["fingerprint"] = "SHA256:not-the-key";
         return r;
       }(),
       "CORE_SERVERS_HOST_KEY_REJECTED"},
      {realm_record("ember-hold", "short"), "CORE_SERVERS_HOST_KEY_REJECTED"},
      {realm_record("ember-hold", std::string(20, 'k') + "\n"), "ok"},  // trimmed like every key
      {realm_record("ember hold"), "CORE_AUTH_INVALID_RESPONSE"},
      {nlohmann::json{{"name", "ember-hold"}, {"hostPublicKey", kKey}}, "CORE_AUTH_INVALID_RESPONSE"},
      {[] {
         auto r = realm_record("ember-hold");
         // The last case shows that unknown fields are accepted, so it is the size that gets this
         // reply refused.
         r["padding"] = std::string(20'000, 'x');
         return r;
       }(),
       "CORE_AUTH_INVALID_RESPONSE"},
      {[] {
         auto r = realm_record("ember-hold");
         r["extra"] = {{"deep", {1, 2, 3}}};
         // A fingerprint in the reply is optional, but when present it must match the key.
         r["fingerprint"] = host_key_fingerprint(kKey);
         return r;
       }(),
       "ok"},
  };
  for (const auto& [record, code] : cases) {
    backend_.set_realm("ember-hold", record);
    EXPECT_EQ(lookup(), code) << record.dump().substr(0, 120);
  }
  // Some of these lookups succeeded, and still no key was stored: that takes a confirmation.
  EXPECT_FALSE(stored_key());
}

TEST_F(RealmLookupTest, HostNamesAreCleanedAndNonLatinNamesWarned) {
  auto record = realm_record("ember-hold");
  record["hostName"] = "  \xD0\x9C\xD0\xB8\xD1\x80\xD0\xB0\x07 \xE2\x80\xAE" + std::string(60, 'x');
  backend_.set_realm("ember-hold", record);
  auto found = realm_lookup(dir_.path(), id_, cache_, directory_);
  ASSERT_TRUE(found);
  ASSERT_TRUE(found->host_name);
  // The control byte and the E2 80 AE sequence must be gone from the name before it can reach a
  // prompt.
  EXPECT_EQ(found->host_name->find('\x07'), std::string::npos);
  EXPECT_EQ(found->host_name->find("\xE2\x80\xAE"), std::string::npos);
  answers_ = {false};
  EXPECT_EQ(confirm(), "null");
  EXPECT_NE(shown_[0].body.find("non-Latin"), std::string::npos);
  // A name of blanks alone counts as no name, not as an empty one.
  record["hostName"] = "   ";
  backend_.set_realm("ember-hold", record);
  EXPECT_FALSE(realm_lookup(dir_.path(), id_, cache_, directory_)->host_name);
}

TEST_F(RealmLookupTest, TheEntryMustStillMatchTheLookup) {
  ASSERT_EQ(lookup(), "ok");
  ASSERT_TRUE(remove_server_body(dir_.path(), id_));
  // The lookup is still cached, but the confirmation reads the list again and finds the entry
  // gone.
  EXPECT_EQ(confirm(), "CORE_SERVERS_NOT_IN_LIST");
  backend_.set_realm("ash-vale", realm_record("ash-vale"));
  auto lan = add_server_body(dir_.path(), {ServerKind::local, "LAN", "https://lan.example", {}});
  // Only realm entries have a host key to confirm, so a local server is refused even with a
  // working directory.
  EXPECT_EQ(realm_lookup(dir_.path(), lan->id, cache_, directory_).error().text(),
            "CORE_SERVERS_HOST_TO_CONFIRM");
  EXPECT_EQ(unavailable_realm_directory("ember-hold", std::nullopt).error().text(),
            "GRAVEWIND_LAUNCH_UNAVAILABLE");
}

}  // namespace
}  // namespace qlm::servers
