#include "fakes/module_service.hpp"

#include "fakes/account_service.hpp"

#include <fstream>
#include <sstream>

namespace qlm::fakes {

namespace {

FakeReply error_reply(int status, const std::string& code) {
  return FakeReply::json(status, nlohmann::json{{"code", code}}.dump());
}

std::optional<nlohmann::json> object_of(const RecordedRequest& request) {
  auto parsed = nlohmann::json::parse(request.body, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  return parsed;
}

bool has_text(const nlohmann::json& body, const char* key) {
  return body.contains(key) && body[key].is_string() && !body[key].get<std::string>().empty();
}

}  // namespace

ModuleServiceFake::ModuleServiceFake(Scheme scheme) : FakeService(scheme) {
  on("POST", path("/qlm/session"), [this](const RecordedRequest& r) { return exchange(r); });
  on("POST", path("/auth/refresh"), [this](const RecordedRequest& r) { return refresh(r); });
  for (const char* below : {"/notices", "/news", "/patch-notes", "/game-version", "/maintenance"}) {
    const std::string route = below;
    on("GET", path(route), [this, route](const RecordedRequest& r) { return document(route, r); });
  }
  on_prefix("GET", path(base_files), [this](const RecordedRequest& r) { return base_file(r); });
}

FakeReply ModuleServiceFake::base_file(const RecordedRequest& request) {
  if (!bearer(request)) return error_reply(401, "UNAUTHORIZED");
  const std::string sha = request.path.substr(path(base_files).size());
  return base_shelf_.answer(request, sha, base_url() + request.path);
}

std::size_t ModuleServiceFake::serve_base_build(const std::filesystem::path& list_document,
                                                const std::filesystem::path& files_folder) {
  std::ifstream in(list_document, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const auto list = nlohmann::json::parse(text.str());
  std::size_t served = 0;
  for (const auto& entry : list.at("arquivos")) {
    base_shelf_.add_file(entry.at("sha256").get<std::string>(), files_folder / entry.at("path").get<std::string>());
    ++served;
  }
  return served;
}

std::size_t ModuleServiceFake::base_file_requests(const std::string& sha256) const {
  return count("GET", path(base_files) + sha256);
}

nlohmann::json ModuleServiceFake::issue_pair_locked() {
  const std::string access = random_service_token("msa_");
  const std::string refresh_token = random_service_token("msr_");
  access_tokens_.insert(access);
  refresh_tokens_.insert(refresh_token);
  return nlohmann::json{{"accessToken", access}, {"refreshToken", refresh_token}};
}

FakeReply ModuleServiceFake::exchange(const RecordedRequest& request) {
  const auto body = object_of(request);
  if (!body || !has_text(*body, "device_id") || !has_text(*body, "launch_ticket")) {
    return error_reply(400, "VALIDATION_FAILED");
  }
  std::lock_guard lock(module_mutex_);
  ++sessions_issued_;
  return FakeReply::json(200, issue_pair_locked().dump());
}

FakeReply ModuleServiceFake::refresh(const RecordedRequest& request) {
  const auto body = object_of(request);
  if (!body || !has_text(*body, "deviceId") || !has_text(*body, "refreshToken")) {
    return error_reply(400, "VALIDATION_FAILED");
  }
  std::lock_guard lock(module_mutex_);
  if (refresh_tokens_.erase((*body)["refreshToken"].get<std::string>()) == 0) {
    return FakeReply::json(401, R"({"error":{"code":"REFRESH_INVALID"}})");
  }
  return FakeReply::json(200, issue_pair_locked().dump());
}

FakeReply ModuleServiceFake::document(const std::string& below, const RecordedRequest& request) {
  std::lock_guard lock(module_mutex_);
  const auto found = documents_.find(below);
  if (found == documents_.end()) return error_reply(404, "NOT_FOUND");
  const Document& doc = found->second;
  FakeReply reply;
  if (doc.etag) reply.headers.emplace_back("ETag", *doc.etag);
  if (doc.cache_control) reply.headers.emplace_back("Cache-Control", *doc.cache_control);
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

void ModuleServiceFake::revoke_access_tokens() {
  std::lock_guard lock(module_mutex_);
  access_tokens_.clear();
}

std::size_t ModuleServiceFake::sessions_issued() const {
  std::lock_guard lock(module_mutex_);
  return sessions_issued_;
}

std::optional<std::string> ModuleServiceFake::bearer(const RecordedRequest& request) const {
  const auto header = request.header("Authorization");
  if (!header || !header->starts_with("Bearer ")) return std::nullopt;
  std::string token = header->substr(7);
  std::lock_guard lock(module_mutex_);
  if (!access_tokens_.contains(token)) return std::nullopt;
  return token;
}

}  // namespace qlm::fakes
