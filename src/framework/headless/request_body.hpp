#pragma once
// The body of a request to the headless host, read within a bound.
#include <cstddef>
#include <optional>
#include <string>

#include <httplib.h>

namespace qlm::fw::headless {

// The body of a POST, at most `limit` bytes, chunked or not; none when it is over (413) or broken
// (400), with the status set. A request with neither a length nor chunks has none.
std::optional<std::string> bounded_body(const httplib::Request& req, const httplib::ContentReader& reader,
                                        std::size_t limit, httplib::Response& res);

}  // namespace qlm::fw::headless
