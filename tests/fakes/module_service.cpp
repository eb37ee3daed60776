/*
 * Answers the module API over FakeService routes from in-memory state: sessions and their tokens,
 * documents, base-game and overlay files, social lists and in-game names. The constructor
 * registers the routes; a handler then checks the bearer where one is needed, validates the body,
 * and reads or changes state under module_mutex_. That mutex is not recursive: bearer, account_of
 * and game_name lock it themselves, so they must finish before a handler takes it, while functions
 * ending in _locked rely on their caller holding it. Tests change the same state through the
 * setters, and the next request sees the result.
 */
#include "fakes/module_service.hpp"

#include "fakes/account_service.hpp"

#include <fstream>
#include <sstream>

namespace qlm::fakes {

namespace {

// Writes the flat {"code": ...} error body. The unknown-token reply of refresh nests its code
// under "error" instead and so does not go through here.
FakeReply error_reply(int status, const std::string& code) {
  return FakeReply::json(status, nlohmann::json{{"code", code}}.dump());
}

// Parses with exceptions off, so malformed JSON comes back as discarded rather than throwing.
// Valid JSON that is not an object, such as an array, is refused too; callers turn nullopt into a
// 400.
std::optional<nlohmann::json> object_of(const RecordedRequest& request) {
  auto parsed = nlohmann::json::parse(request.body, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  return parsed;
}

// The contains test must come first, because operator[] on a const json must not be given a
// missing key. A true result also means a later get<std::string>() on that key cannot throw.
bool has_text(const nlohmann::json& body, const char* key) {
  return body.contains(key) && body[key].is_string() && !body[key].get<std::string>().empty();
}

}  // namespace

// The handlers capture this and use the members, so none may run once the members are destroyed;
// the destructor calls stop() before that.
ModuleServiceFake::ModuleServiceFake(Scheme scheme) : FakeService(scheme) {
  on("POST", path("/qlm/session"), [this](const RecordedRequest& r) { return exchange(r); });
  on("POST", path("/auth/refresh"), [this](const RecordedRequest& r) { return refresh(r); });
  for (const char* below : {"/notices", "/news", "/patch-notes", "/game-version", "/maintenance"}) {
    const std::string route = below;
    // The route is registered under its full path, but document gets the short one ("/news"),
    // which is the key set_document stores under.
    on("GET", path(route), [this, route](const RecordedRequest& r) { return document(route, r); });
  }
  add_social_routes();
  add_name_routes();
  on_prefix("GET", path(base_files), [this](const RecordedRequest& r) { return base_file(r); });
  on("GET", path("/policy"), [this](const RecordedRequest& r) {
    // The lock is taken inside the inner lambda, after authorised has checked the bearer. Taking
    // it around authorised would deadlock, as bearer locks the same mutex.
    return authorised(r, [this](const RecordedRequest&) {
      std::lock_guard lock(module_mutex_);
      if (!policy_channel_) return error_reply(404, "NOT_FOUND");
      return FakeReply::json(200, nlohmann::json{{"channel", *policy_channel_}}.dump());
    });
  });
  // These two are not wrapped in authorised, since the stable channel is open without a bearer;
  // feed_reply decides once it knows the channel.
  for (const char* head : {"/overlay/", "/guard-manifests/"})
    on_prefix("GET", path(head), [this](const RecordedRequest& r) { return feed_reply(r); });
}

void ModuleServiceFake::set_policy_channel(std::optional<std::string> channel) {
  std::lock_guard lock(module_mutex_);
  policy_channel_ = std::move(channel);
}

// Stores under the full request path, unlike documents_, whose keys leave out the root; feed_reply
// looks up request.path unchanged. Publishing the same path again replaces the bytes.
void ModuleServiceFake::publish_feed_document(const std::string& below, std::string bytes) {
  std::lock_guard lock(module_mutex_);
  feed_documents_[path(below)] = std::move(bytes);
}

FakeReply ModuleServiceFake::feed_reply(const RecordedRequest& request) {
  // ".../overlay/CHANNEL/..." or ".../guard-manifests/CHANNEL/...": the channel is the segment
  // after the head.
  const std::string rest = request.path.substr(std::string(root).size() + 1);
  // For "/launcher/v1/overlay/beta/windows-x86_64", rest is "overlay/beta/windows-x86_64", first
  // is 7 and second is 12, so the channel is the 4 characters from index 8: "beta". With no second
  // slash the channel runs to the end of the path.
  const auto first = rest.find('/');
  const auto second = rest.find('/', first + 1);
  const std::string channel =
      rest.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
  // Done before the lock below, because bearer takes module_mutex_ itself.
  if (channel != "stable" && !bearer(request)) return error_reply(401, "UNAUTHORIZED");
  // Only overlay paths can match this prefix, so a guard-manifests path goes on to the published
  // documents. A path that does match is answered by the shelf alone, even if a document was
  // published under it.
  const std::string files = path("/overlay/" + channel + "/files/");
  if (request.path.starts_with(files))
    return overlay_shelf_.answer(request, request.path.substr(files.size()), base_url() + request.path);
  std::lock_guard lock(module_mutex_);
  auto found = feed_documents_.find(request.path);
  if (found == feed_documents_.end()) return error_reply(404, "NOT_FOUND");
  // The status is left at FakeReply's default, and the published bytes go out unchanged.
  FakeReply reply;
  reply.body = found->second;
  reply.content_type = "application/octet-stream";
  return reply;
}

FakeReply ModuleServiceFake::base_file(const RecordedRequest& request) {
  if (!bearer(request)) return error_reply(401, "UNAUTHORIZED");
  // Whatever follows the prefix is handed to the shelf as the hash; its form is not checked here.
  const std::string sha = request.path.substr(path(base_files).size());
  return base_shelf_.answer(request, sha, base_url() + request.path);
}

// Needs a readable, well-formed list: a file that cannot be opened leaves the text empty, and
// parse then throws, as at() does for a missing key. Files added before a throw stay on the shelf.
// The result counts list entries, so two entries with the same hash count as two.
std::size_t ModuleServiceFake::serve_base_build(const std::filesystem::path& list_document,
                                                const std::filesystem::path& files_folder) {
  std::ifstream in(list_document, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const auto list = nlohmann::json::parse(text.str());
  std::size_t served = 0;
  for (const auto& entry : list.at("arquivos")) {
    base_shelf_.add_file(entry.at("sha256").get<std::string>(),
                         files_folder / entry.at("path").get<std::string>());
    ++served;
  }
  return served;
}

std::size_t ModuleServiceFake::base_file_requests(const std::string& sha256) const {
  return count("GET", path(base_files) + sha256);
}

// Both tokens map to the same account, which lets refresh carry the account over to the next pair.
// Pairs issued earlier are not touched. The caller holds module_mutex_.
nlohmann::json ModuleServiceFake::issue_pair_locked(const std::string& account_id) {
  const std::string access = random_service_token("msa_");
  const std::string refresh_token = random_service_token("msr_");
  access_tokens_[access] = account_id;
  refresh_tokens_[refresh_token] = account_id;
  return nlohmann::json{{"accessToken", access}, {"refreshToken", refresh_token}};
}

// The device id only has to be present and is not stored. A ticket nobody owns still gets a
// session, with an empty account id, and a ticket is not used up, so it can be exchanged again.
FakeReply ModuleServiceFake::exchange(const RecordedRequest& request) {
  const auto body = object_of(request);
  if (!body || !has_text(*body, "device_id") || !has_text(*body, "launch_ticket")) {
    return error_reply(400, "VALIDATION_FAILED");
  }
  std::lock_guard lock(module_mutex_);
  // Counts exchanges only; a refresh issues a new pair without raising it.
  ++sessions_issued_;
  const auto owner = tickets_.find((*body)["launch_ticket"].get<std::string>());
  return FakeReply::json(200,
                         issue_pair_locked(owner != tickets_.end() ? owner->second : std::string()).dump());
}

FakeReply ModuleServiceFake::refresh(const RecordedRequest& request) {
  const auto body = object_of(request);
  if (!body || !has_text(*body, "deviceId") || !has_text(*body, "refreshToken")) {
    return error_reply(400, "VALIDATION_FAILED");
  }
  std::lock_guard lock(module_mutex_);
  const auto found = refresh_tokens_.find((*body)["refreshToken"].get<std::string>());
  if (found == refresh_tokens_.end()) {
    return FakeReply::json(401, R"({"error":{"code":"REFRESH_INVALID"}})");
  }
  // Copied before the erase, which invalidates found. Erasing makes a refresh token good for one
  // use: sending it a second time gives the 401 above. The access token issued with it stays
  // valid.
  const std::string account_id = found->second;
  refresh_tokens_.erase(found);
  return FakeReply::json(200, issue_pair_locked(account_id).dump());
}

FakeReply ModuleServiceFake::document(const std::string& below, const RecordedRequest& request) {
  std::lock_guard lock(module_mutex_);
  const auto found = documents_.find(below);
  if (found == documents_.end()) return error_reply(404, "NOT_FOUND");
  // A reference into documents_, valid only while the lock is held, since set_document or
  // clear_document could otherwise replace or remove the entry.
  const Document& doc = found->second;
  FakeReply reply;
  // The headers are added before the 304 check, so both the 304 and the 200 carry them.
  if (doc.etag) reply.headers.emplace_back("ETag", *doc.etag);
  if (doc.cache_control) reply.headers.emplace_back("Cache-Control", *doc.cache_control);
  // Testing doc.etag first matters: for a document without a tag and a request without the header,
  // two empty optionals would compare equal and give a 304. The comparison is of the whole header
  // text, so a list of tags does not match.
  if (doc.etag && request.header("If-None-Match") == doc.etag) {
    reply.status = 304;
    return reply;
  }
  reply.status = 200;
  reply.body = doc.body.dump();
  return reply;
}

void ModuleServiceFake::set_document(const std::string& below, Document document) {
  std::lock_guard lock(module_mutex_);
  documents_.insert_or_assign(below, std::move(document));
}

void ModuleServiceFake::clear_document(const std::string& below) {
  std::lock_guard lock(module_mutex_);
  documents_.erase(below);
}

nlohmann::json ModuleServiceFake::news_document(const std::string& locale) {
  return nlohmann::json{
      {"locale", locale},
      {"items",
       {{{"id", "n1"},
         {"title", "Season of Ash"},
         {"summary", "The new season starts."},
         {"body", "## Highlights\n- New map\n- See [notes](https://news.example.net/season)"},
         {"publishedAt", "2026-03-01T10:00:00Z"},
         {"url", "https://news.example.net/n1"}}}}};
}

// Only the state and the blocked flag vary, and neither is derived from the other. The reason and
// the times are present even for the state "none".
nlohmann::json ModuleServiceFake::maintenance_document(const std::string& state, bool play_blocked) {
  return nlohmann::json{{"state", state},
                        {"playBlocked", play_blocked},
                        {"serverTime", "2026-03-01T10:00:00Z"},
                        {"locale", "en"},
                        {"reason", "Server upgrade"},
                        {"startsAt", "2026-03-01T11:00:00Z"},
                        {"endsAt", "2026-03-01T12:00:00Z"}};
}

bool ModuleServiceFake::access_token_valid(const std::string& token) const {
  std::lock_guard lock(module_mutex_);
  return access_tokens_.contains(token);
}

// Refresh tokens are kept, so a client that now gets a 401 can still obtain a working pair through
// refresh.
void ModuleServiceFake::revoke_access_tokens() {
  std::lock_guard lock(module_mutex_);
  access_tokens_.clear();
}

std::size_t ModuleServiceFake::sessions_issued() const {
  std::lock_guard lock(module_mutex_);
  return sessions_issued_;
}

// Matches the scheme word exactly, capital included; 7 is the length of "Bearer " with its space.
// Takes module_mutex_, so it must not be called with the lock held.
std::optional<std::string> ModuleServiceFake::bearer(const RecordedRequest& request) const {
  const auto header = request.header("Authorization");
  if (!header || !header->starts_with("Bearer ")) return std::nullopt;
  std::string token = header->substr(7);
  std::lock_guard lock(module_mutex_);
  if (!access_tokens_.contains(token)) return std::nullopt;
  return token;
}

std::string ModuleServiceFake::account_of(const RecordedRequest& request) const {
  const auto token = bearer(request);
  if (!token) return {};
  // The lock was released when bearer returned, so the token can have been revoked in between;
  // hence the second lookup has its own fallback.
  std::lock_guard lock(module_mutex_);
  const auto found = access_tokens_.find(*token);
  return found != access_tokens_.end() ? found->second : std::string();
}

// Has to come before the exchange, which copies the account into the tokens; sessions already
// issued keep the account they were given.
void ModuleServiceFake::own_ticket(const std::string& ticket, const std::string& account_id) {
  std::lock_guard lock(module_mutex_);
  tickets_[ticket] = account_id;
}

}  // namespace qlm::fakes

// --- social and names ---

namespace qlm::fakes {

namespace {

// Fixed times shared by all entries and invites. Nothing here compares them with a clock, so an
// invite stays pending after kExpires.
constexpr const char* kCreated = "2026-03-01T10:00:00Z";
constexpr const char* kExpires = "2026-03-01T10:05:00Z";

// Leaves out the presence state, which only friends_page reports.
nlohmann::json player_json(const ModuleServiceFake::Player& p) {
  return {{"playerId", p.id}, {"displayName", p.name}};
}

nlohmann::json entry_json(const ModuleServiceFake::Player& p) {
  return {{"player", player_json(p)}, {"createdAt", kCreated}};
}

nlohmann::json entries(const std::vector<ModuleServiceFake::Player>& list) {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& p : list) out.push_back(entry_json(p));
  return out;
}

// Removes every match, so duplicates go together, and tells whether anything was removed, which
// the callers use to choose between 204 and 404.
template <class List, class Pred>
bool erase_if_any(List& list, Pred pred) {
  const auto before = list.size();
  std::erase_if(list, pred);
  return list.size() != before;
}

// The id segment between a prefix and an optional suffix, or empty.
std::string segment(const std::string& path, const std::string& prefix, const std::string& suffix = "") {
  // The length test is strict, so a path with nothing between prefix and suffix yields "", and the
  // subtraction below cannot wrap. For ".../social/friend-requests/p1/accept" the path has 45
  // characters, the prefix 36 and the suffix 7, which leaves the 2 of "p1".
  if (!path.starts_with(prefix) || !path.ends_with(suffix) || path.size() <= prefix.size() + suffix.size())
    return "";
  return path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
}

}  // namespace

FakeReply ModuleServiceFake::authorised(const RecordedRequest& request,
                                        const std::function<FakeReply(const RecordedRequest&)>& route) {
  // bearer has released the mutex by the time the route runs, so the route is free to lock it.
  if (!bearer(request)) return error_reply(401, "UNAUTHORIZED");
  return route(request);
}

void ModuleServiceFake::add_social_routes() {
  const std::string social = path("/social");
  // Wraps a route in the bearer check. The route is moved into the returned lambda, so the
  // registered handler owns it after this function returns.
  auto guarded = [this](std::function<FakeReply(const RecordedRequest&)> route) {
    return [this, route = std::move(route)](const RecordedRequest& r) { return authorised(r, route); };
  };
  on("GET", social + "/friends", guarded([this](const RecordedRequest& r) { return friends_page(r); }));
  on("GET", social + "/friend-requests", guarded([this](const RecordedRequest&) {
       std::lock_guard lock(module_mutex_);
       // Run before the lists are written, so a request that has come due no longer shows as
       // outgoing.
       accept_due_locked();
       return FakeReply::json(
           200, nlohmann::json{{"incoming", entries(incoming_)}, {"outgoing", entries(outgoing_)}}.dump());
     }));
  on("GET", social + "/blocks", guarded([this](const RecordedRequest&) {
       std::lock_guard lock(module_mutex_);
       return FakeReply::json(200, nlohmann::json{{"items", entries(blocks_)}}.dump());
     }));
  on("GET", social + "/settings", guarded([this](const RecordedRequest&) {
       std::lock_guard lock(module_mutex_);
       return FakeReply::json(200, nlohmann::json{{"presenceVisibility", visibility_}}.dump());
     }));
  on("PUT", social + "/settings", guarded([this](const RecordedRequest& r) {
       const auto body = object_of(r);
       if (!body || !has_text(*body, "presenceVisibility")) return error_reply(400, "VALIDATION_FAILED");
       std::lock_guard lock(module_mutex_);
       // Any non-empty text is accepted and stored; it is not checked against a set of known
       // values.
       visibility_ = (*body)["presenceVisibility"].get<std::string>();
       return FakeReply::json(200, nlohmann::json{{"presenceVisibility", visibility_}}.dump());
     }));
  on("GET", social + "/party-invites", guarded([this](const RecordedRequest&) {
       std::lock_guard lock(module_mutex_);
       nlohmann::json received = nlohmann::json::array();
       nlohmann::json sent = nlohmann::json::array();
       for (const auto& i : received_) received.push_back(invite_json_locked(i));
       for (const auto& i : sent_) sent.push_back(invite_json_locked(i));
       return FakeReply::json(200, nlohmann::json{{"received", received}, {"sent", sent}}.dump());
     }));
  on("POST", social + "/friend-requests", guarded([this](const RecordedRequest& r) {
       const auto body = object_of(r);
       if (!body || !has_text(*body, "displayName")) return error_reply(400, "VALIDATION_FAILED");
       const std::string name = (*body)["displayName"].get<std::string>();
       std::lock_guard lock(module_mutex_);
       // The name must match exactly, and the first player with it is taken.
       for (const auto& p : players_) {
         if (p.name != name) continue;
         outgoing_.push_back(p);
         // The start of the delay that accept_due_locked measures against accepts_after.
         sent_at_[p.id] = std::chrono::steady_clock::now();
         return FakeReply::json(200,
                                nlohmann::json{{"outcome", "requested"}, {"player", player_json(p)}}.dump());
       }
       return error_reply(404, "PLAYER_NOT_FOUND");
     }));
  on("POST", social + "/party-invites", guarded([this](const RecordedRequest& r) {
       const auto body = object_of(r);
       if (!body || !has_text(*body, "toPlayerId")) return error_reply(400, "VALIDATION_FAILED");
       const std::string to = (*body)["toPlayerId"].get<std::string>();
       std::lock_guard lock(module_mutex_);
       for (const auto& p : friends_) {
         if (p.id != to) continue;
         // The counter is raised first, so the ids run "invite-sent-1001", "invite-sent-1002" and
         // so on, and none repeats within one fake.
         Invite invite{"invite-sent-" + std::to_string(1000 + ++invites_made_), self_, p, "pending"};
         sent_.push_back(invite);
         return FakeReply::json(200, invite_json_locked(invite).dump());
       }
       return error_reply(403, "NOT_FRIENDS");
     }));
  // Every method is registered for every prefix, and social_change sorts them out: a pair it has
  // no action for, such as PUT on a friend, gets its final 404.
  for (const char* method : {"DELETE", "POST", "PUT"}) {
    on_prefix(method, social + "/friends/",
              guarded([this](const RecordedRequest& r) { return social_change(r); }));
    on_prefix(method, social + "/friend-requests/",
              guarded([this](const RecordedRequest& r) { return social_change(r); }));
    on_prefix(method, social + "/blocks/",
              guarded([this](const RecordedRequest& r) { return social_change(r); }));
  }
  on_prefix("POST", social + "/party-invites/",
            guarded([this](const RecordedRequest& r) { return invite_change(r); }));
}

// Time only takes effect when a route reads the lists; no timer runs. With accepts_after at 200
// ms, a read 150 ms after sending leaves the request open, and one at 200 ms or later moves the
// player to friends_. A delay of zero leaves the request open until accept_outgoing_request.
// Appending to friends_ inside the predicate is fine because erase_if walks a different vector.
void ModuleServiceFake::accept_due_locked() {
  const auto now = std::chrono::steady_clock::now();
  std::erase_if(outgoing_, [&](const Player& p) {
    const auto sent = sent_at_.find(p.id);
    if (p.accepts_after.count() <= 0 || sent == sent_at_.end() || now - sent->second < p.accepts_after)
      return false;
    friends_.push_back(p);
    sent_at_.erase(sent);
    return true;
  });
}

FakeReply ModuleServiceFake::friends_page(const RecordedRequest& request) {
  std::lock_guard lock(module_mutex_);
  accept_due_locked();
  // The cursor is "c" plus an index into friends_, and 8 is the length of "cursor=c". stoul stops
  // at the first non-digit, so a parameter after it is ignored. With 250 friends and a page size
  // of 100 the pages start at 0, 100 and 200, with the cursors "c100", "c200" and null. A friend
  // removed between two pages shifts the later ones.
  std::size_t start = 0;
  const auto at = request.target.find("cursor=c");
  if (at != std::string::npos) start = std::stoul(request.target.substr(at + 8));
  nlohmann::json items = nlohmann::json::array();
  for (std::size_t i = start; i < friends_.size() && i < start + friends_page_size_; ++i) {
    items.push_back({{"playerId", friends_[i].id},
                     {"displayName", friends_[i].name},
                     {"presence", {{"state", friends_[i].state}}}});
  }
  const std::size_t next = start + friends_page_size_;
  nlohmann::json cursor =
      next < friends_.size() ? nlohmann::json("c" + std::to_string(next)) : nlohmann::json(nullptr);
  return FakeReply::json(200, nlohmann::json{{"items", items}, {"nextCursor", cursor}}.dump());
}

FakeReply ModuleServiceFake::social_change(const RecordedRequest& r) {
  const std::string social = path("/social");
  std::lock_guard lock(module_mutex_);
  // The inner lambda copies the id, so the predicate does not depend on the caller's string.
  auto by_id = [](const std::string& id) { return [id](const Player& p) { return p.id == id; }; };
  if (r.method == "DELETE") {
    if (auto id = segment(r.path, social + "/friends/"); !id.empty()) {
      return erase_if_any(friends_, by_id(id)) ? FakeReply::json(204, "")
                                               : error_reply(404, "PLAYER_NOT_FOUND");
    }
    if (auto id = segment(r.path, social + "/friend-requests/"); !id.empty()) {
      // The single | is deliberate in effect: both lists are searched whatever the first gives,
      // whereas || would leave a match in outgoing_ once incoming_ had one.
      const bool gone = erase_if_any(incoming_, by_id(id)) | erase_if_any(outgoing_, by_id(id));
      return gone ? FakeReply::json(204, "") : error_reply(404, "REQUEST_NOT_FOUND");
    }
    if (auto id = segment(r.path, social + "/blocks/"); !id.empty()) {
      return erase_if_any(blocks_, by_id(id)) ? FakeReply::json(204, "")
                                              : error_reply(404, "PLAYER_NOT_FOUND");
    }
  }
  if (r.method == "POST") {
    if (auto id = segment(r.path, social + "/friend-requests/", "/accept"); !id.empty()) {
      for (const auto& p : incoming_) {
        if (p.id != id) continue;
        // p refers into incoming_, so it has to be copied before the erase. The erase also
        // invalidates the loop's iterators, which is why the return follows at once.
        friends_.push_back(p);
        erase_if_any(incoming_, by_id(id));
        return FakeReply::json(204, "");
      }
      return error_reply(404, "REQUEST_NOT_FOUND");
    }
  }
  if (r.method == "PUT") {
    if (auto id = segment(r.path, social + "/blocks/"); !id.empty()) {
      // An id that is not in players_ can still be blocked; it is then listed with the id as its
      // name. Blocking also ends a friendship with that player.
      Player blocked{id, id, "offline"};
      for (const auto& p : players_)
        if (p.id == id) blocked = p;
      erase_if_any(friends_, by_id(id));
      blocks_.push_back(blocked);
      return FakeReply::json(204, "");
    }
  }
  return error_reply(404, "NOT_FOUND");
}

FakeReply ModuleServiceFake::invite_change(const RecordedRequest& r) {
  const std::string prefix = path("/social/party-invites/");
  std::lock_guard lock(module_mutex_);
  // The ending of the path picks the action and the list: cancel works on invites the session
  // sent, accept and decline on those it received. A known action with an unknown id gives
  // INVITE_NOT_FOUND, an unknown action NOT_FOUND.
  for (const char* action : {"/accept", "/decline", "/cancel"}) {
    const std::string id = segment(r.path, prefix, action);
    if (id.empty()) continue;
    auto& list = std::string(action) == "/cancel" ? sent_ : received_;
    for (auto& invite : list) {
      if (invite.id != id) continue;
      // An invite changes state once; any later action gets a 409 that names the state it ended
      // in.
      if (invite.status != "pending") {
        return FakeReply::json(409,
                               nlohmann::json{{"code", "INVITE_CLOSED"}, {"status", invite.status}}.dump());
      }
      invite.status = std::string(action) == "/accept"    ? "accepted"
                      : std::string(action) == "/decline" ? "declined"
                                                          : "canceled";
      // Only accept wraps the invite in an object with a "join" part; decline and cancel return
      // the bare invite.
      if (std::string(action) == "/accept") {
        return FakeReply::json(
            200, nlohmann::json{{"invite", invite_json_locked(invite)}, {"join", {{"state", "waitingGame"}}}}
                     .dump());
      }
      return FakeReply::json(200, invite_json_locked(invite).dump());
    }
    return error_reply(404, "INVITE_NOT_FOUND");
  }
  return error_reply(404, "NOT_FOUND");
}

nlohmann::json ModuleServiceFake::invite_json_locked(const Invite& invite) const {
  return {{"inviteId", invite.id},        {"from", player_json(invite.from)},
          {"to", player_json(invite.to)}, {"status", invite.status},
          {"createdAt", kCreated},        {"expiresAt", kExpires}};
}

void ModuleServiceFake::add_name_routes() {
  const std::string names = path("/gamename/v1");
  auto guarded = [this](std::function<FakeReply(const RecordedRequest&)> route) {
    return [this, route = std::move(route)](const RecordedRequest& r) { return authorised(r, route); };
  };
  on("GET", names, guarded([this](const RecordedRequest& r) {
       // Both calls lock the mutex themselves, so they come before the lock. account_of returns a
       // string, so game_name always looks up an account here and does not take its branch for a
       // missing one.
       const auto held = game_name(account_of(r));
       std::lock_guard lock(module_mutex_);
       nlohmann::json body = {{"name", held ? nlohmann::json(*held) : nlohmann::json(nullptr)},
                              {"changeable", !held}};
       // The key is left out altogether when no rules are set, rather than sent as null.
       if (name_rules_) body["rules"] = *name_rules_;
       return FakeReply::json(200, body.dump());
     }));
  on("POST", names + "/availability", guarded([this](const RecordedRequest& r) {
       const auto body = object_of(r);
       if (!body || !has_text(*body, "name")) return error_reply(400, "VALIDATION_FAILED");
       std::lock_guard lock(module_mutex_);
       // An exact, case-sensitive match. Asking reserves nothing, so claim tests the name again.
       if (taken_names_.contains((*body)["name"].get<std::string>())) {
         return FakeReply::json(200, R"({"available":false,"reason":"NAME_TAKEN"})");
       }
       return FakeReply::json(200, R"({"available":true})");
     }));
  on("POST", names + "/claim", guarded([this](const RecordedRequest& r) {
       const auto body = object_of(r);
       if (!body || !has_text(*body, "name")) return error_reply(400, "VALIDATION_FAILED");
       const std::string name = (*body)["name"].get<std::string>();
       const std::string account = account_of(r);
       std::lock_guard lock(module_mutex_);
       // An account that already has a name gets this answer even if the wanted name is taken too.
       // A name set for all blocks every claim. Sessions without a particular account share one
       // key, so a claim by one counts for them all.
       if (game_name_ || claimed_names_.contains(account)) return error_reply(409, "NAME_ALREADY_SET");
       if (taken_names_.contains(name)) return error_reply(409, "NAME_TAKEN");
       claimed_names_[account] = name;
       last_claimed_ = name;
       // From here on the name is refused to other accounts, and availability reports it as taken.
       taken_names_.insert(name);
       return FakeReply::json(201, nlohmann::json{{"name", name}}.dump());
     }));
}

void ModuleServiceFake::add_player(Player player) {
  std::lock_guard lock(module_mutex_);
  players_.push_back(std::move(player));
}
// Does not add to players_, so a friend request by name will not find this player unless
// add_player was called as well.
void ModuleServiceFake::add_friend(Player player) {
  std::lock_guard lock(module_mutex_);
  friends_.push_back(std::move(player));
}
void ModuleServiceFake::add_incoming_request(Player player) {
  std::lock_guard lock(module_mutex_);
  incoming_.push_back(std::move(player));
}
void ModuleServiceFake::add_block(Player player) {
  std::lock_guard lock(module_mutex_);
  blocks_.push_back(std::move(player));
}
void ModuleServiceFake::add_received_invite(Invite invite) {
  std::lock_guard lock(module_mutex_);
  received_.push_back(std::move(invite));
}
// Accepts at once, whatever the player's accepts_after. The player is copied before the erase, and
// the loop ends there because the iterator is no longer valid.
bool ModuleServiceFake::accept_outgoing_request(const std::string& player_id) {
  std::lock_guard lock(module_mutex_);
  for (auto it = outgoing_.begin(); it != outgoing_.end(); ++it) {
    if (it->id != player_id) continue;
    friends_.push_back(*it);
    outgoing_.erase(it);
    return true;
  }
  return false;
}
// Keep it above zero: with 0 a page is empty and its cursor points back to the same start, so a
// client following cursors would not reach the end.
void ModuleServiceFake::set_friends_page_size(std::size_t size) {
  std::lock_guard lock(module_mutex_);
  friends_page_size_ = size;
}
// Does not accept requests that have come due, so such a player appears only after a friends or
// friend-requests read.
std::vector<std::string> ModuleServiceFake::friend_ids() const {
  std::lock_guard lock(module_mutex_);
  std::vector<std::string> ids;
  for (const auto& p : friends_) ids.push_back(p.id);
  return ids;
}
std::vector<std::string> ModuleServiceFake::block_ids() const {
  std::lock_guard lock(module_mutex_);
  std::vector<std::string> ids;
  for (const auto& p : blocks_) ids.push_back(p.id);
  return ids;
}
std::string ModuleServiceFake::presence_visibility() const {
  std::lock_guard lock(module_mutex_);
  return visibility_;
}
void ModuleServiceFake::set_self(Player self) {
  std::lock_guard lock(module_mutex_);
  self_ = std::move(self);
}
// Names claimed earlier stay in taken_names_ and remain unavailable. Passing nullopt leaves every
// account without a name, so each can claim again.
void ModuleServiceFake::set_game_name(std::optional<std::string> name) {
  std::lock_guard lock(module_mutex_);
  game_name_ = std::move(name);
  // What the accounts claimed before gives way to the name now set for all.
  claimed_names_.clear();
  last_claimed_.reset();
}
void ModuleServiceFake::set_name_rules(std::optional<nlohmann::json> rules) {
  std::lock_guard lock(module_mutex_);
  name_rules_ = std::move(rules);
}
void ModuleServiceFake::add_taken_name(std::string name) {
  std::lock_guard lock(module_mutex_);
  taken_names_.insert(std::move(name));
}
std::optional<std::string> ModuleServiceFake::game_name(const std::optional<std::string>& account_id) const {
  std::lock_guard lock(module_mutex_);
  // Falls back to the name set for all when nothing has been claimed since the last set_game_name.
  if (!account_id) return last_claimed_ ? last_claimed_ : game_name_;
  if (auto own = claimed_names_.find(*account_id); own != claimed_names_.end()) return own->second;
  return game_name_;
}

}  // namespace qlm::fakes
