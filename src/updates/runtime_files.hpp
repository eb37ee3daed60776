#pragma once
// The file side of a runtime install: reading an installed file with a bound, downloading a body
// with the size limit enforced while it arrives, and putting a file in place in the binaries
// folder through its ".new" and ".bak" siblings so that the file's name never goes missing, even
// when the launcher is killed half-way.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/credentials/secret_text.hpp"
#include "platform/http/http_client.hpp"

namespace qlm::updates {

inline constexpr std::string_view kStagedSuffix = ".new";
inline constexpr std::string_view kBackupSuffix = ".bak";

using Bytes = std::vector<std::uint8_t>;

// The whole file, read without following a link at its name; EFBIG when it holds more than `limit`.
[[nodiscard]] std::expected<Bytes, std::error_code> read_file_capped(const std::filesystem::path& path,
                                                                     std::uint64_t limit);

// A GET that failed, sorted as the flows log it.
struct BodyFailure {
  enum class Kind { no_answer, status, unreadable, too_large };
  Kind kind = Kind::no_answer;
  long status = 0;
  std::string message;  // the transport's text, for the launcher log only
};

// A client for runtime downloads: total time-out `total`, the test authority in dev builds.
[[nodiscard]] std::expected<std::shared_ptr<platform::HttpClient>, std::string> runtime_http_client(
    std::chrono::milliseconds total, std::chrono::milliseconds connect = std::chrono::milliseconds(20'000));

// GET `url` (with "Bearer TOKEN" when a token is given); a body above `limit` bytes is refused as
// soon as its declared length or its received bytes pass the limit (never read whole).
[[nodiscard]] std::expected<Bytes, BodyFailure> fetch_body(const platform::HttpClient& client,
                                                           const std::string& url,
                                                           const std::optional<platform::SecretText>& token,
                                                           std::uint64_t limit);

struct PlaceError {
  enum class Step { stage, backup, install };
  Step step = Step::stage;
  std::error_code error;
};

// Writes `bytes` to NAME.new in `folder` (a link there is replaced, never followed) and flushes it.
[[nodiscard]] std::expected<void, PlaceError> stage_runtime_file(const std::filesystem::path& folder,
                                                                 std::string_view name,
                                                                 std::span<const std::uint8_t> bytes);
// Swaps NAME.new into NAME and keeps the replaced file as NAME.bak, so the name never goes
// missing. Where the file system cannot swap two names, NAME goes to NAME.bak and NAME.new to
// NAME; when that last rename fails, only the backup this call made is moved back. After a
// failed backup the staged file stays.
[[nodiscard]] std::expected<void, PlaceError> commit_runtime_file(const std::filesystem::path& folder,
                                                                  std::string_view name);
// Removes NAME.new (an install that stopped before its files were put in place).
void discard_staged_file(const std::filesystem::path& folder, std::string_view name);

}  // namespace qlm::updates
