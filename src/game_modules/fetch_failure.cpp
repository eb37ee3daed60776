/*
 * Maps a backend download failure to the download engine's error; the session_required flag has no
 * counterpart there and is lost.
 */
#include "game_modules/fetch_failure.hpp"

namespace qlm::game_modules {

files::FetchError fetch_error_of(const FetchFailure& failure) {
  using From = FetchFailure::Kind;
  using To = files::FetchError::Kind;
  switch (failure.kind) {
    case From::range_ignored:
      return files::FetchError{To::BadRange};
    case From::not_sent:
      return files::FetchError{To::Transport};
    case From::http_status:
    case From::module_refusal:
      return files::FetchError{To::Status, failure.status};
    case From::rate_limited:
      // The narrowing cast loses nothing while wait_secs keeps to its stated range of 1 to 3600.
      return files::FetchError{To::TooManyRequests, 429, static_cast<std::uint32_t>(failure.wait_secs)};
    case From::not_authorised:
      return files::FetchError{To::Refused};
  }
  return files::FetchError{To::Transport};
}

}  // namespace qlm::game_modules
