/*
 * Adds the routes for an account's profile, the legal documents and the game library to the
 * sign-in fake. Profile changes are kept as one JSON patch per account, which record_of lays over
 * the base record, so a change made through one route shows in the records that later ones return.
 * with_account puts the bearer check in front of the signed-in routes. profile_mutex_ guards this
 * class's own state and is not recursive: a handler must let it go before it calls patch_profile,
 * record_of or library_of.
 */
#include "fakes/account_profile_service.hpp"

#include "fakes/request_body.hpp"

namespace qlm::fakes {

AccountProfileFake::AccountProfileFake(std::string web_url, Scheme scheme)
    : AccountFlowsFake(scheme), web_url_(std::move(web_url)) {
  // The one route here without with_account, so it can be read before signing in.
  on("GET", "/v1/legal/documents", [this](const RecordedRequest&) {
    std::lock_guard lock(profile_mutex_);
    return FakeReply::json(
        200,
        nlohmann::json{{"terms", {{"version", terms_version_}, {"url", web_url_ + "/legal/terms"}}},
                       {"privacy", {{"version", privacy_version_}, {"url", web_url_ + "/legal/privacy"}}},
                       {"locale", "en"}}
            .dump());
  });
  on("POST", "/v1/display-names/availability", [this](const RecordedRequest& r) {
    return with_account(r, [this](const std::string&, const nlohmann::json& body) {
      std::lock_guard lock(profile_mutex_);
      // Only names given to set_taken_names count as taken; the display-name route below neither
      // checks this set nor adds to it.
      const bool taken = taken_names_.contains(text_of(body, "name"));
      return FakeReply::json(200,
                             taken ? R"({"available":false,"reason":"taken"})" : R"({"available":true})");
    });
  });
  on("PUT", "/v1/me/display-name", [this](const RecordedRequest& r) {
    return with_account(r, [this](const std::string& id, const nlohmann::json& body) {
      // The false marks the name as chosen by the player and overrides the true that a registered
      // account's record starts with.
      patch_profile(id, {{"display_name", text_of(body, "display_name")}, {"display_name_assigned", false}});
      return FakeReply::json(200, record_of(id).dump());
    });
  });
  on("PUT", "/v1/me/locale", [this](const RecordedRequest& r) {
    return with_account(r, [this](const std::string& id, const nlohmann::json& body) {
      patch_profile(id, {{"locale", text_of(body, "locale")}});
      return FakeReply::json(200, record_of(id).dump());
    });
  });
  on("POST", "/v1/me/consents", [this](const RecordedRequest& r) {
    return with_account(r, [](const std::string&, const nlohmann::json&) {
      return FakeReply::json(200, R"({"restrictions":[]})");
    });
  });
  on("POST", "/v1/me/email", [this](const RecordedRequest& r) {
    return with_account(r, [this](const std::string& id, const nlohmann::json& body) {
      {
        // Held for this one store only, because patch_profile below takes the same mutex.
        std::lock_guard lock(profile_mutex_);
        pending_emails_[id] = text_of(body, "new_email");
      }
      patch_profile(id, {{"pending_email", text_of(body, "new_email")}});
      return FakeReply::json(204, "");
    });
  });
  on("POST", "/v1/me/email/confirm", [this](const RecordedRequest& r) {
    return with_account(r, [this](const std::string& id, const nlohmann::json& body) {
      if (text_of(body, "code") != good_email_code) return refusal(400, "AUTH_CODE_INVALID");
      std::string address;
      {
        std::lock_guard lock(profile_mutex_);
        address = pending_emails_[id];
      }
      // The null is stored like any other value: pending_email stays in the record as null and is
      // not removed.
      patch_profile(id, {{"email", address}, {"email_verified", true}, {"pending_email", nullptr}});
      return FakeReply::json(200, record_of(id).dump());
    });
  });
  for (const std::string provider : {"google", "discord"}) {
    on("POST", "/v1/me/identities/" + provider, [this, provider](const RecordedRequest& r) {
      return with_account(r, [this, provider](const std::string& id, const nlohmann::json&) {
        // Starts from the whole current list, because a patch replaces identities and does not
        // merge into it. A provider already in the list is not added again, so linking twice keeps
        // one entry.
        auto identities = record_of(id)["identities"];
        if (std::find(identities.begin(), identities.end(), provider) == identities.end())
          identities.push_back(provider);
        patch_profile(id, {{"identities", identities}});
        return FakeReply::json(200, record_of(id).dump());
      });
    });
    on("DELETE", "/v1/me/identities/" + provider, [this, provider](const RecordedRequest& r) {
      return with_account(r, [this, provider](const std::string& id, const nlohmann::json&) {
        // The record is held while its list is walked: a loop over a member of the returned
        // record would read it after the record is gone.
        const nlohmann::json record = record_of(id);
        nlohmann::json kept = nlohmann::json::array();
        if (auto linked = record.find("identities"); linked != record.end() && linked->is_array()) {
          for (const auto& entry : *linked) {
            if (entry != provider) kept.push_back(entry);
          }
        }
        // Stores the remaining list even if the provider was not linked; that case gets a 204 as
        // well.
        patch_profile(id, {{"identities", kept}});
        return FakeReply::json(204, "");
      });
    });
  }
  add_library_routes();
}

void AccountProfileFake::add_library_routes() {
  on("GET", "/v1/library", [this](const RecordedRequest& r) {
    return with_account(r, [this](const std::string& id, const nlohmann::json&) {
      return FakeReply::json(200, nlohmann::json{{"items", library_of(id)}}.dump());
    });
  });
  on_prefix("PUT", "/v1/library/", [this](const RecordedRequest& r) {
    // The game id is whatever follows the prefix, held by value: "/v1/library/g1" gives "g1".
    return with_account(r, [this, game = r.path.substr(std::string("/v1/library/").size())](
                               const std::string& id, const nlohmann::json& body) {
      std::lock_guard lock(profile_mutex_);
      if (!library_games_.contains(game)) return refusal(404, "NOT_FOUND");
      auto& items = libraries_[id];
      // For an account's first game, operator[] has just made a null value; it becomes a list
      // here.
      if (!items.is_array()) items = nlohmann::json::array();
      nlohmann::json entry{{"game_id", game}, {"added_at", "2026-03-01T10:00:00Z"}, {"link", nullptr}};
      for (auto it = items.begin(); it != items.end(); ++it) {
        if ((*it)["game_id"] != game) continue;
        // A game already in the library keeps its added_at and other fields but moves to the end,
        // as it is pushed again below. The entry is copied before the erase destroys it, and the
        // loop stops there because the erase also invalidates the iterator.
        entry = *it;
        items.erase(it);
        break;
      }
      // Only a string replaces game_account; with the field absent or of another type, an existing
      // entry keeps its earlier choice.
      if (auto choice = body.find("game_account"); choice != body.end() && choice->is_string())
        entry["game_account"] = *choice;
      items.push_back(entry);
      return FakeReply::json(200, entry.dump());
    });
  });
  on_prefix("DELETE", "/v1/library/", [this](const RecordedRequest& r) {
    return with_account(r, [this, game = r.path.substr(std::string("/v1/library/").size())](
                               const std::string& id, const nlohmann::json&) {
      std::lock_guard lock(profile_mutex_);
      auto& items = libraries_[id];
      if (!items.is_array()) items = nlohmann::json::array();
      for (auto it = items.begin(); it != items.end(); ++it) {
        // Removing the same game twice gives a 204 and then the 404 below.
        if ((*it)["game_id"] != game) continue;
        items.erase(it);
        return FakeReply::json(204, "");
      }
      return refusal(404, "NOT_FOUND");
    });
  });
}

// Replaces the whole library; anything but an array is stored as an empty one. The entries are not
// checked against library_games_, as the PUT route does.
void AccountProfileFake::set_library(const std::string& account_id, nlohmann::json entries) {
  std::lock_guard lock(profile_mutex_);
  libraries_[account_id] = entries.is_array() ? std::move(entries) : nlohmann::json::array();
}

// An account with no library yet gets an empty array and not null, so the items of GET /v1/library
// are a list in either case.
nlohmann::json AccountProfileFake::library_of(const std::string& account_id) const {
  std::lock_guard lock(profile_mutex_);
  auto found = libraries_.find(account_id);
  return found != libraries_.end() && found->second.is_array() ? found->second : nlohmann::json::array();
}

// The body runs only for an accepted bearer and with no lock of this class held, so it is free to
// take profile_mutex_.
FakeReply AccountProfileFake::with_account(
    const RecordedRequest& request,
    const std::function<FakeReply(const std::string&, const nlohmann::json&)>& body) {
  auto account = bearer_account(request);
  if (!account) return refusal(401, "AUTH_UNAUTHORIZED");
  return body(*account, object_body(request));
}

// Merges by top-level key: a field named again takes the new value, and fields from earlier calls
// that are not named stay.
void AccountProfileFake::patch_profile(const std::string& account_id, const nlohmann::json& fields) {
  std::lock_guard lock(profile_mutex_);
  auto& patch = patches_[account_id];
  if (!patch.is_object()) patch = nlohmann::json::object();
  for (const auto& [key, value] : fields.items()) patch[key] = value;
}

void AccountProfileFake::set_taken_names(std::set<std::string> names) {
  std::lock_guard lock(profile_mutex_);
  taken_names_ = std::move(names);
}

void AccountProfileFake::set_legal_versions(std::string terms, std::string privacy) {
  std::lock_guard lock(profile_mutex_);
  terms_version_ = std::move(terms);
  privacy_version_ = std::move(privacy);
}

// Three layers, the later winning: the base record, the player's address, the patch. A confirmed
// e-mail change leaves the old address as the key in players_, so the patch has to come last for
// the new one to show. email_of takes and releases flows_mutex_ before profile_mutex_ is locked,
// so the two are not held together here.
nlohmann::json AccountProfileFake::record_of(const std::string& account_id) const {
  auto record = AccountFlowsFake::record_of(account_id);
  if (auto email = email_of(account_id)) record["email"] = *email;
  std::lock_guard lock(profile_mutex_);
  if (auto found = patches_.find(account_id); found != patches_.end()) {
    for (const auto& [key, value] : found->second.items()) record[key] = value;
  }
  return record;
}

}  // namespace qlm::fakes
