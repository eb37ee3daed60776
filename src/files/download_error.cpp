/*
 * Gives each kind of download failure a short log text, adding the status, link reason, system
 * message or wait where there is one.
 */
#include "files/download_error.hpp"

namespace qlm::files {

std::string download_error_text(const DownloadError& error) {
  using Kind = DownloadError::Kind;
  // Has no default label, so compilers that warn about unhandled enumerators can point out a kind
  // added later; the final return covers values outside the list.
  switch (error.kind) {
    case Kind::Cancelled:
      return "cancelled";
    case Kind::Network:
      return "network";
    case Kind::Status:
      return "status " + std::to_string(error.status);
    case Kind::TooLarge:
      return "too large";
    case Kind::HashMismatch:
      return "hash mismatch";
    case Kind::UnsafePath:
      return "unsafe path (" + std::string(link_check_name(error.reason)) + ")";
    case Kind::Io:
      return "io: " + error.io.message();
    case Kind::BadDigest:
      return "bad digest";
    case Kind::NoCredential:
      return "no credential";
    case Kind::Refused:
      return "refused";
    case Kind::RateLimited:
      return "rate limited (" + std::to_string(error.retry_after_secs) + " s)";
  }
  return "unknown";
}

}  // namespace qlm::files
