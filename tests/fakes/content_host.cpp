#include "fakes/content_host.hpp"

namespace qlm::fakes {

ContentHost::ContentHost(std::string prefix) : prefix_(std::move(prefix)) {
  on_prefix("GET", prefix_, [this](const RecordedRequest& request) {
    return shelf_.answer(request, request.path.substr(prefix_.size()), base_url() + request.path);
  });
}

ContentHost::~ContentHost() { stop(); }

std::string ContentHost::url_prefix() const { return base_url() + prefix_; }

std::vector<std::optional<ContentHost::Range>> ContentHost::ranges_asked(const std::string& sha256) const {
  std::vector<std::optional<Range>> out;
  for (const auto& request : requests_to("GET", prefix_ + sha256)) {
    const auto header = request.header("Range");
    out.push_back(header ? FileShelf::parse_range(*header, UINT64_MAX) : std::nullopt);
  }
  return out;
}

}  // namespace qlm::fakes
