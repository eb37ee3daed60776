#pragma once
// The one builder of a bearer header's value, for every sender of a token.
#include <string>
#include <string_view>

namespace qlm::platform {

// "Bearer " + token, built in one buffer of exactly its size: no copy of the token is made on the
// way, so wiping the header wipes the only one.
std::string bearer_value(std::string_view token);

}  // namespace qlm::platform
