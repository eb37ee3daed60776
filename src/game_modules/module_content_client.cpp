#include "game_modules/module_content_client.hpp"

#include "game_modules/module_http.hpp"

namespace qlm::game_modules {

[[nodiscard]] std::expected<std::shared_ptr<platform::HttpClient>, platform::HttpError>
module_content_client() {
  // Each read sets its own body limit; this one is the largest of them.
  static SharedModuleClient client({std::chrono::seconds(4), std::chrono::seconds(5), 1'048'576});
  return client.get();
}

}  // namespace qlm::game_modules
