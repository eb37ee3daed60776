#pragma once

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "fakes/account_flows_service.hpp"

namespace qlm::fakes {

// The account fake with profiles that keep their changes, for whole-road tests of the interface:
//   GET  /v1/me, sessions             the stored profile (its e-mail is the player's)
//   GET  /v1/legal/documents          the terms and privacy versions below the web address given
//   POST /v1/display-names/availability {"name"} -> taken for the names set taken, else available
//   PUT  /v1/me/display-name          {"display_name"} -> the profile with it
//   PUT  /v1/me/locale                {"locale"}       -> the profile with it
//   POST /v1/me/consents              -> no restrictions left
//   POST /v1/me/email, /v1/me/email/confirm {"code"} -> 204; the profile with the new address
//   POST, DELETE /v1/me/identities/{p} -> the profile with {p} linked; 204 with it unlinked
//   GET  /v1/library                  {"items": [entry]} of the account, in the order added
//   PUT  /v1/library/{game}           {"game_account"?} -> the entry (added, or its choice replaced)
//   DELETE /v1/library/{game}         -> 204; 404 NOT_FOUND when the game is not there
// Library entries: {"game_id","added_at","link": null,"game_account"?}; only the games of
// `library_games` can be added (others: 404 NOT_FOUND).
class AccountProfileFake : public AccountFlowsFake {
 public:
  explicit AccountProfileFake(std::string web_url = "https://quillmor.net", Scheme scheme = Scheme::Https);
  ~AccountProfileFake() override { stop(); }

  // Fields of an account's record replaced from now on (service field names).
  void patch_profile(const std::string& account_id, const nlohmann::json& fields);
  void set_taken_names(std::set<std::string> names);
  void set_legal_versions(std::string terms, std::string privacy);
  // The games of an account's library, as entries (replacing what it held).
  void set_library(const std::string& account_id, nlohmann::json entries);
  [[nodiscard]] nlohmann::json library_of(const std::string& account_id) const;

 protected:
  [[nodiscard]] nlohmann::json record_of(const std::string& account_id) const override;

 private:
  void add_library_routes();
  FakeReply with_account(const RecordedRequest& request,
                         const std::function<FakeReply(const std::string&, const nlohmann::json&)>& body);

  std::string web_url_;
  mutable std::mutex profile_mutex_;
  std::map<std::string, nlohmann::json> patches_;  // account id -> replaced fields
  std::map<std::string, std::string> pending_emails_;
  std::set<std::string> taken_names_{"taken_name"};
  std::string terms_version_ = "2026-12-11";
  std::string privacy_version_ = "2026-12-11";
  std::map<std::string, nlohmann::json> libraries_;  // account id -> array of entries
  std::set<std::string> library_games_{"gravewind"};
};

}  // namespace qlm::fakes
