#pragma once
// The account service's token shapes, as the account client names them.
#include "app/token_shape.hpp"

namespace qlm::qlmid {
namespace token_prefix = app::token_prefix;
using app::is_prefixed_token;
using app::token_body_length;
}  // namespace qlm::qlmid
