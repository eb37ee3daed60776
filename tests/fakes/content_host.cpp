/*
 * Routes requests under each prefix to one shared shelf, and fixed paths to documents held in a
 * map. Handlers run on the server's threads, so documents_mutex_ guards that map.
 */
#include "fakes/content_host.hpp"

namespace qlm::fakes {

ContentHost::ContentHost(std::string prefix) : prefix_(std::move(prefix)) { serve_under(prefix_); }

void ContentHost::serve_under(std::string prefix) {
  // The prefix is captured by value, as each route strips its own: "/files/ab12" asks the shelf
  // for "ab12".
  on_prefix("GET", prefix, [this, prefix](const RecordedRequest& request) {
    return shelf_.answer(request, request.path.substr(prefix.size()), base_url() + request.path);
  });
}

void ContentHost::publish(const std::string& path, std::string bytes) {
  auto body = std::make_shared<std::string>(std::move(bytes));
  bool routed = false;
  {
    std::lock_guard lock(documents_mutex_);
    routed = documents_.contains(path);
    documents_[path] = body;
  }
  // The existing route looks the bytes up on each request, so it already serves the new ones.
  if (routed) return;
  on("GET", path, [this, path](const RecordedRequest&) {
    std::shared_ptr<std::string> current;
    {
      std::lock_guard lock(documents_mutex_);
      if (auto found = documents_.find(path); found != documents_.end()) current = found->second;
    }
    if (!current) return FakeReply::json(404, R"({"code":"NOT_FOUND"})");
    FakeReply reply;
    reply.body = *current;
    reply.content_type = "application/octet-stream";
    return reply;
  });
}

void ContentHost::unpublish(const std::string& path) {
  std::lock_guard lock(documents_mutex_);
  // Only the pointer is cleared; the key stays to show that the route exists.
  if (auto found = documents_.find(path); found != documents_.end()) found->second.reset();
}

// Stops the server before the shelf and documents its handlers use are destroyed.
ContentHost::~ContentHost() { stop(); }

std::string ContentHost::url_prefix() const { return base_url() + prefix_; }

std::vector<std::optional<ContentHost::Range>> ContentHost::ranges_asked(const std::string& sha256) const {
  std::vector<std::optional<Range>> out;
  // Counts requests under the constructor's prefix only, not those added by serve_under.
  for (const auto& request : requests_to("GET", prefix_ + sha256)) {
    const auto header = request.header("Range");
    out.push_back(header ? FileShelf::parse_range(*header, UINT64_MAX) : std::nullopt);
  }
  return out;
}

}  // namespace qlm::fakes
