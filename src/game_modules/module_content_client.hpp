#pragma once
// The one client of the unauthenticated news.v1 reads (content and maintenance): 4 s to
// connect, 5 s for a whole request, no redirects followed.
#include <expected>
#include <memory>

#include "platform/http/http_client.hpp"

namespace qlm::game_modules {

[[nodiscard]] std::expected<std::shared_ptr<platform::HttpClient>, platform::HttpError>
module_content_client();

}  // namespace qlm::game_modules
