#pragma once
// A private URI scheme that the application registers: every request of a web view under it
// reaches the scheme's handler, which sees the requesting window's label and answers whole.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qlm::fw {

class App;

struct SchemeRequest {
  std::string_view label;   // the window whose web view asked
  std::string_view method;  // "GET", "POST", ...
  std::string_view path;    // without the query; "/" when empty
  std::string_view query;   // after "?", without it
};

struct SchemeResponse {
  int status = 404;
  std::vector<std::pair<std::string, std::string>> headers;  // in order, Content-Type among them
  std::string body;

  [[nodiscard]] std::string header(std::string_view name) const;
};

using SchemeHandler = std::function<SchemeResponse(App&, const SchemeRequest&)>;

}  // namespace qlm::fw
