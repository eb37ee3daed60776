#pragma once
// The failure of a protected download from the game backend (overlay files, release-channel
// documents, base-game files). `send_module_request` produces every kind but `not_authorised`,
// which the base install reports when a renewal or reissue did not help.
#include <cstdint>

#include "files/file_source.hpp"

namespace qlm::game_modules {

struct FetchFailure {
  enum class Kind {
    range_ignored,   // a byte range was asked for and not delivered as asked
    not_sent,        // no answer, or no request could be formed
    http_status,     // an answer whose status is not usable (`status`)
    module_refusal,  // 403 from a module; `session_required` when its code was MODULE_SESSION_REQUIRED
    rate_limited,    // 429; `wait_secs` 1 to 3600
    not_authorised,  // the credential was refused again after a renewal or reissue
  };
  Kind kind = Kind::not_sent;
  std::uint16_t status = 0;
  bool session_required = false;
  std::uint64_t wait_secs = 0;

  friend bool operator==(const FetchFailure&, const FetchFailure&) = default;
};

// The download engine's view of the failure. A refusal (403) is a status there; callers that
// renew a refused session look at it first.
files::FetchError fetch_error_of(const FetchFailure& failure);

}  // namespace qlm::game_modules
