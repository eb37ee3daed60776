#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <functional>
#include <string>
#include <vector>

#include <filesystem>

#include "fakes/fake_service.hpp"
#include "fakes/file_shelf.hpp"

namespace qlm::fakes {

// A stand-in for the game backend's module services, all under "/launcher/v1". Scripted replies
// of the base (script) take precedence, so a test can make any call fail or wait.
//   POST /launcher/v1/qlm/session  {"device_id","launch_ticket"} -> {"accessToken","refreshToken"}
//   POST /launcher/v1/auth/refresh {"deviceId","refreshToken"}   -> a new pair, 401 for an unknown token
//   GET  /launcher/v1/{notices,news,patch-notes,game-version,maintenance}
//                                  -> the document set for the path, with its ETag (304 when
//                                     If-None-Match names it) and Cache-Control; 404 when none is set
// With a valid bearer (else 401 {"code":"UNAUTHORIZED"}):
//   social under /launcher/v1/social: friends (pages of `friends_page_size` with cursors),
//     friend requests, blocks, settings, party invites, and the ten actions on them
//   in-game names: GET /launcher/v1/gamename/v1, POST .../availability, POST .../claim
//   GET  /launcher/v1/base/cl647472/files/{sha256}
//                                  -> the base-game file (ranges and faults of a FileShelf) for a
//                                     valid bearer; 401 {"code":"UNAUTHORIZED"} without one
//   GET  /launcher/v1/policy      -> {"channel": the set channel} for a valid bearer; 404 when none
//   GET  /launcher/v1/overlay/{channel}/windows-x86_64, /launcher/v1/guard-manifests/{channel}/...
//                                  -> the published feed documents; /launcher/v1/overlay/{channel}/
//                                     files/{sha256} the overlay files (a FileShelf); beta and dev
//                                     need a valid bearer, stable is public
class ModuleServiceFake : public FakeService {
 public:
  static constexpr const char* root = "/launcher/v1";

  explicit ModuleServiceFake(Scheme scheme = Scheme::Https);
  ~ModuleServiceFake() override { stop(); }

  // The module origin setting (QLM_MODULE_URL) that points the launcher here.
  [[nodiscard]] std::string module_origin() const { return base_url(); }
  [[nodiscard]] std::string news_base() const { return base_url() + root; }
  [[nodiscard]] std::string social_base() const { return news_base() + "/social"; }
  // The full path of a route below the root ("/news" -> "/launcher/v1/news").
  static std::string path(const std::string& below) { return std::string(root) + below; }

  struct Document {
    nlohmann::json body;
    std::optional<std::string> etag;
    std::optional<std::string> cache_control;
  };
  // Serves the document at GET root + `below` ("/news", "/maintenance", ...).
  void set_document(const std::string& below, Document document);
  void clear_document(const std::string& below);

  // Well-formed documents as the module writes them.
  static nlohmann::json news_document(const std::string& locale = "en");
  static nlohmann::json maintenance_document(const std::string& state = "none", bool play_blocked = false);

  // --- social ---
  struct Player {
    std::string id;
    std::string name;
    std::string state = "online";  // presence
    // Above zero: a friend request the session sends this player is accepted that long after it
    // was sent (seen at the next read), as a player at the other end would.
    std::chrono::milliseconds accepts_after{0};
  };
  struct Invite {
    std::string id;
    Player from;
    Player to;
    std::string status = "pending";
  };
  // The players the service knows (friend requests find them by name).
  void add_player(Player player);
  void add_friend(Player player);
  void add_incoming_request(Player player);
  void add_block(Player player);
  void add_received_invite(Invite invite);
  // The other player accepts the request the session sent: they become a friend. False when no
  // such request is open.
  bool accept_outgoing_request(const std::string& player_id);
  void set_friends_page_size(std::size_t size);
  [[nodiscard]] std::vector<std::string> friend_ids() const;
  [[nodiscard]] std::vector<std::string> block_ids() const;
  [[nodiscard]] std::string presence_visibility() const;
  // The player the session speaks for ("me" unless set).
  void set_self(Player self);

  // --- sessions and their accounts ---
  // The account a launch ticket was handed out to: a session exchanged for it speaks for that
  // account. A session of an unknown ticket speaks for no account in particular ("").
  void own_ticket(const std::string& ticket, const std::string& account_id);

  // --- in-game names ---
  // Each account claims its own name; this one is the name of every account that claimed none.
  void set_game_name(std::optional<std::string> name);
  void set_name_rules(std::optional<nlohmann::json> rules);
  void add_taken_name(std::string name);
  // The name an account holds (its own claim, else the name set for all); without an account,
  // the name claimed last.
  [[nodiscard]] std::optional<std::string> game_name(
      const std::optional<std::string>& account_id = std::nullopt) const;
  // The base-game files the module host serves.
  static constexpr const char* base_files = "/base/cl647472/files/";
  FileShelf& base_shelf() { return base_shelf_; }
  // Serves every file of a build: its list document ("arquivos": path, sha256) and the folder
  // that holds its files. Answers how many it serves.
  std::size_t serve_base_build(const std::filesystem::path& list_document,
                               const std::filesystem::path& files_folder);
  // The requests for one base-game file.
  [[nodiscard]] std::size_t base_file_requests(const std::string& sha256) const;

  // --- the overlay feed and the account's release channel ---
  void set_policy_channel(std::optional<std::string> channel);
  // Serves the bytes at GET root + `below` ("/overlay/beta/windows-x86_64").
  void publish_feed_document(const std::string& below, std::string bytes);
  FileShelf& overlay_shelf() { return overlay_shelf_; }

  // Bearer tokens of issued sessions; revoking makes every access token issued so far unknown.
  [[nodiscard]] bool access_token_valid(const std::string& token) const;
  void revoke_access_tokens();
  [[nodiscard]] std::size_t sessions_issued() const;

 protected:
  // The access token of a valid "Authorization: Bearer" header, for the routes of derived fakes.
  std::optional<std::string> bearer(const RecordedRequest& request) const;

 private:
  FakeReply exchange(const RecordedRequest& request);
  FakeReply refresh(const RecordedRequest& request);
  FakeReply document(const std::string& below, const RecordedRequest& request);
  FakeReply base_file(const RecordedRequest& request);
  FakeReply feed_reply(const RecordedRequest& request);
  nlohmann::json issue_pair_locked(const std::string& account_id);
  // The account of a valid bearer ("" for none in particular).
  std::string account_of(const RecordedRequest& request) const;
  // Accepts the requests whose player accepts them after a delay that has passed.
  void accept_due_locked();
  void add_social_routes();
  void add_name_routes();
  // The route's reply when the bearer is valid, else 401.
  FakeReply authorised(const RecordedRequest& request,
                       const std::function<FakeReply(const RecordedRequest&)>& route);
  FakeReply friends_page(const RecordedRequest& request);
  FakeReply social_change(const RecordedRequest& request);
  FakeReply invite_change(const RecordedRequest& request);
  nlohmann::json invite_json_locked(const Invite& invite) const;

  mutable std::mutex module_mutex_;
  std::map<std::string, Document> documents_;
  std::map<std::string, std::string> access_tokens_;   // token -> account id
  std::map<std::string, std::string> refresh_tokens_;  // token -> account id
  std::map<std::string, std::string> tickets_;         // launch ticket -> account id
  std::size_t sessions_issued_ = 0;
  std::vector<Player> players_;
  std::vector<Player> friends_;
  std::vector<Player> incoming_;
  std::vector<Player> outgoing_;
  std::map<std::string, std::chrono::steady_clock::time_point> sent_at_;  // player id -> request sent
  std::vector<Player> blocks_;
  std::vector<Invite> received_;
  std::vector<Invite> sent_;
  std::size_t friends_page_size_ = 100;
  std::string visibility_ = "friends";
  Player self_{"me", "Me", "online"};
  std::size_t invites_made_ = 0;
  std::optional<std::string> game_name_;
  std::map<std::string, std::string> claimed_names_;  // account id -> its name
  std::optional<std::string> last_claimed_;
  std::optional<nlohmann::json> name_rules_;
  std::set<std::string> taken_names_;
  FileShelf base_shelf_;
  std::optional<std::string> policy_channel_;
  std::map<std::string, std::string> feed_documents_;
  FileShelf overlay_shelf_;
};

}  // namespace qlm::fakes
