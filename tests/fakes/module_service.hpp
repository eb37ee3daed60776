#pragma once

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>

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
//   GET  /launcher/v1/base/cl647472/files/{sha256}
//                                  -> the base-game file (ranges and faults of a FileShelf) for a
//                                     valid bearer; 401 {"code":"UNAUTHORIZED"} without one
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

  // The base-game files the module host serves.
  static constexpr const char* base_files = "/base/cl647472/files/";
  FileShelf& base_shelf() { return base_shelf_; }
  // Serves every file of a build: its list document ("arquivos": path, sha256) and the folder
  // that holds its files. Answers how many it serves.
  std::size_t serve_base_build(const std::filesystem::path& list_document, const std::filesystem::path& files_folder);
  // The requests for one base-game file.
  [[nodiscard]] std::size_t base_file_requests(const std::string& sha256) const;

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
  nlohmann::json issue_pair_locked();

  mutable std::mutex module_mutex_;
  std::map<std::string, Document> documents_;
  std::set<std::string> access_tokens_;
  std::set<std::string> refresh_tokens_;
  std::size_t sessions_issued_ = 0;
  FileShelf base_shelf_;
};

}  // namespace qlm::fakes
