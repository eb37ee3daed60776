#include "updates/runtime_files.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/file_ops.hpp"
#include "files/folder_walk.hpp"
#include "platform/settings/service_settings.hpp"
#include "platform/unique_fd.hpp"
#include "qlmid/account_transport.hpp"

namespace qlm::updates {
namespace {

namespace fs = std::filesystem;

std::error_code last_error() { return {errno, std::generic_category()}; }

std::expected<void, std::error_code> write_all(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(last_error());
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return std::unexpected(last_error());
  return {};
}

bool swap_unsupported(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP; }

}  // namespace

std::expected<Bytes, std::error_code> read_file_capped(const fs::path& path, std::uint64_t limit) {
  platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return std::unexpected(last_error());
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(last_error());
  if (!S_ISREG(st.st_mode)) return std::unexpected(std::make_error_code(std::errc::invalid_argument));
  if (static_cast<std::uint64_t>(st.st_size) > limit) return std::unexpected(std::make_error_code(std::errc::file_too_large));
  Bytes bytes;
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  std::vector<std::uint8_t> buffer(files::kHashStep);
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(last_error());
    if (n == 0) break;
    if (bytes.size() + static_cast<std::size_t>(n) > limit) return std::unexpected(std::make_error_code(std::errc::file_too_large));
    bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + n);
  }
  return bytes;
}

std::expected<std::shared_ptr<platform::HttpClient>, std::string> runtime_http_client(std::chrono::milliseconds total,
                                                                                      std::chrono::milliseconds connect) {
  platform::HttpClientOptions options;
  options.user_agent = std::string(qlmid::launcher_user_agent);
  options.connect_timeout = connect;
  options.read_timeout = total;
  options.total_timeout = total;
  options.ca_bundle = platform::service_settings().ca_bundle;
  auto client = platform::HttpClient::create(std::move(options));
  if (!client) return std::unexpected(client.error().message);
  return std::move(*client);
}

std::expected<Bytes, BodyFailure> fetch_body(const platform::HttpClient& client, const std::string& url,
                                             const std::optional<platform::SecretText>& token, std::uint64_t limit) {
  platform::HttpRequest request;
  request.url = url;
  if (token) request.headers.push_back({"Authorization", "Bearer " + std::string(token->reveal()), true});
  request.body_limit = static_cast<std::size_t>(limit);
  auto reply = client.send(request);
  if (token) platform::wipe_string(request.headers.back().value);
  if (!reply) {
    const auto& e = reply.error();
    if (e.status != 0 && (e.status < 200 || e.status > 299)) return std::unexpected(BodyFailure{BodyFailure::Kind::status, e.status, e.message});
    switch (e.kind) {
      case platform::HttpFailureKind::Network: return std::unexpected(BodyFailure{BodyFailure::Kind::no_answer, 0, e.message});
      case platform::HttpFailureKind::BodyRead: return std::unexpected(BodyFailure{BodyFailure::Kind::unreadable, e.status, e.message});
      case platform::HttpFailureKind::BodyTooLarge: return std::unexpected(BodyFailure{BodyFailure::Kind::too_large, e.status, e.message});
    }
  }
  if (reply->status < 200 || reply->status > 299) return std::unexpected(BodyFailure{BodyFailure::Kind::status, reply->status, {}});
  return Bytes(reply->body.begin(), reply->body.end());
}

std::expected<void, PlaceError> stage_runtime_file(const fs::path& folder_path, std::string_view name,
                                                   std::span<const std::uint8_t> bytes) {
  using Step = PlaceError::Step;
  auto folder = files::open_folder_no_follow(folder_path);
  if (!folder) return std::unexpected(PlaceError{Step::stage, folder.error()});
  const files::FileSpot target{*folder, std::string(name), folder_path / std::string(name)};
  auto handle = files::recreate_part_file(target.sibling(kStagedSuffix));
  if (!handle)
    return std::unexpected(PlaceError{Step::stage, handle.error().error ? handle.error().error
                                                                       : std::make_error_code(std::errc::too_many_symbolic_link_levels)});
  if (auto written = write_all(handle->fd(), bytes); !written) {
    handle->close();
    (void)::unlinkat((*folder)->fd(), (std::string(name) + std::string(kStagedSuffix)).c_str(), 0);
    return std::unexpected(PlaceError{Step::stage, written.error()});
  }
  return {};
}

void discard_staged_file(const fs::path& folder_path, std::string_view name) {
  if (auto folder = files::open_folder_no_follow(folder_path))
    (void)::unlinkat((*folder)->fd(), (std::string(name) + std::string(kStagedSuffix)).c_str(), 0);
}

std::expected<void, PlaceError> commit_runtime_file(const fs::path& folder_path, std::string_view name) {
  using Step = PlaceError::Step;
  auto folder = files::open_folder_no_follow(folder_path);
  if (!folder) return std::unexpected(PlaceError{Step::install, folder.error()});
  const int dir = (*folder)->fd();
  const std::string target(name);
  const std::string staged = target + std::string(kStagedSuffix);
  const std::string backup = target + std::string(kBackupSuffix);

  struct stat st {};
  const bool present = ::fstatat(dir, target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (!present) {
    if (::renameat(dir, staged.c_str(), dir, target.c_str()) != 0) {
      const auto error = last_error();
      (void)::unlinkat(dir, staged.c_str(), 0);
      return std::unexpected(PlaceError{Step::install, error});
    }
    (void)::fsync(dir);
    return {};
  }

  // The swap puts the new file in place in one step; the old one is then under the staged name.
  if (::renameat2(dir, staged.c_str(), dir, target.c_str(), RENAME_EXCHANGE) == 0) {
    (void)::unlinkat(dir, backup.c_str(), 0);
    if (::renameat(dir, staged.c_str(), dir, backup.c_str()) != 0) (void)::unlinkat(dir, staged.c_str(), 0);
    (void)::fsync(dir);
    return {};
  }
  if (!swap_unsupported(errno)) {
    const auto error = last_error();
    (void)::unlinkat(dir, staged.c_str(), 0);
    return std::unexpected(PlaceError{Step::install, error});
  }
  (void)::unlinkat(dir, backup.c_str(), 0);
  if (::renameat(dir, target.c_str(), dir, backup.c_str()) != 0) return std::unexpected(PlaceError{Step::backup, last_error()});
  if (::renameat(dir, staged.c_str(), dir, target.c_str()) != 0) {
    const auto error = last_error();
    // The backup is this call's own: it was made just above.
    (void)::renameat(dir, backup.c_str(), dir, target.c_str());
    (void)::unlinkat(dir, staged.c_str(), 0);
    return std::unexpected(PlaceError{Step::install, error});
  }
  (void)::fsync(dir);
  return {};
}

}  // namespace qlm::updates
