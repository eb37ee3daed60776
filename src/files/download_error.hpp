#pragma once
// How a verified download fails. Callers turn it into their own codes; `io` carries the system
// error of a local file failure for their log line, never for an answer.
#include <cstdint>
#include <string>
#include <system_error>

#include "files/link_check.hpp"

namespace qlm::files {

struct DownloadError {
  enum class Kind {
    Cancelled,     // the stop flag was set
    Network,       // not sent, no answer, a body read failure, or a body that ended early
    Status,        // an unexpected status (`status`; 206 for a partial answer of another range)
    TooLarge,      // more bytes arrived than the file or the asked range may hold
    HashMismatch,  // the finished file, or one block, has another SHA-256 or size
    UnsafePath,    // a link or an unreadable entry on the way (`reason`), or a folder at the part's name
    Io,            // a local file operation failed (`io`)
    BadDigest,     // the file's digest or a block digest is not 64 lower-case hex digits
    NoCredential,  // the source had no credential to send
    Refused,       // the source's credential was refused
    RateLimited,   // the source asked to wait `retry_after_secs`
  };
  Kind kind = Kind::Io;
  std::uint16_t status = 0;
  LinkCheck reason = LinkCheck::Clear;
  std::uint32_t retry_after_secs = 0;
  std::error_code io;

  static DownloadError of(Kind kind, std::uint16_t status = 0) {
    DownloadError e;
    e.kind = kind;
    e.status = status;
    return e;
  }
  static DownloadError local(std::error_code error) {
    DownloadError e = of(Kind::Io);
    e.io = error;
    return e;
  }
  static DownloadError unsafe(LinkCheck reason) {
    DownloadError e = of(Kind::UnsafePath);
    e.reason = reason;
    return e;
  }
};

// For log lines: "network", "status 404", "unsafe path (link)", "io: No space left on device"...
std::string download_error_text(const DownloadError& error);

}  // namespace qlm::files
