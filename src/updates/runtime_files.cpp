/*
 * Puts one file into a folder in two phases, and supplies the bounded reads and downloads that
 * feed it. stage_runtime_file writes and flushes the bytes under the ".new" name, and
 * commit_runtime_file later moves that name onto the real one; discard_staged_file is the way out
 * between the two. No state is kept between calls: the phases meet only through the names on disk,
 * so both must be given the same folder and name. Failures come back as values, and
 * PlaceError::Step tells the caller which phase failed and so which siblings may remain.
 */
#include "updates/runtime_files.hpp"

#include <vector>

#include "files/file_ops.hpp"
#include "files/folder_walk.hpp"
#include "platform/file_at.hpp"
#include "platform/plain_file.hpp"
#include "platform/settings/service_settings.hpp"
#include "platform/unique_fd.hpp"
#include "platform/utf8_path.hpp"
#include "qlmid/account_transport.hpp"
#include "platform/http/bearer_value.hpp"

namespace qlm::updates {
namespace {

namespace fs = std::filesystem;

// The flush is part of the write: a staged file must have its bytes on the disk before a later
// rename gives it the real name, or a power loss could leave that name on incomplete content.
[[nodiscard]] std::expected<void, std::error_code> write_all(platform::NativeFile fd,
                                                             std::span<const std::uint8_t> bytes) {
  if (auto written = platform::write_all(fd, bytes); !written) return written;
  return platform::sync_file(fd);
}

// The file at `from` copied to a new file at `to`, both in `folder`, written to the disk.
[[nodiscard]] std::expected<void, std::error_code> copy_at(platform::NativeFile folder, std::string_view from,
                                                           std::string_view to) {
  auto source = platform::open_file_at(folder, from, platform::FileOpen::read);
  if (!source) return std::unexpected(source.error());
  // create_new refuses a name that exists, so the caller has to clear the old backup first. A copy
  // that fails half-way is left where it is, and the caller removes it.
  auto copy = platform::open_file_at(folder, to, platform::FileOpen::create_new);
  if (!copy) return std::unexpected(copy.error());
  // Copies in pieces of at most 262144 bytes, so memory use does not grow with the file. If each
  // read fills the buffer, 600000 bytes go as 262144, 262144 and 75712, and the next read gives 0
  // and ends the loop.
  std::vector<std::uint8_t> buffer(256 * 1024);
  for (;;) {
    auto n = platform::read_some(source->get(), buffer);
    if (!n) return std::unexpected(n.error());
    if (*n == 0) break;
    if (auto written = platform::write_all(copy->get(), std::span(buffer).first(*n)); !written)
      return written;
  }
  return platform::sync_file(copy->get());
}

}  // namespace

[[nodiscard]] std::expected<Bytes, std::error_code> read_file_capped(const fs::path& path,
                                                                     std::uint64_t limit) {
  auto text = platform::read_plain_file(path, limit);
  if (!text) return std::unexpected(text.error());
  return Bytes(text->begin(), text->end());
}

[[nodiscard]] std::expected<std::shared_ptr<platform::HttpClient>, std::string> runtime_http_client(
    std::chrono::milliseconds total, std::chrono::milliseconds connect) {
  platform::HttpClientOptions options;
  options.user_agent = std::string(qlmid::launcher_user_agent);
  options.connect_timeout = connect;
  // The read time-out equals the total, so a stalled read is not cut off earlier than the whole
  // transfer would be.
  options.read_timeout = total;
  options.total_timeout = total;
  options.ca_bundle = platform::service_settings().ca_bundle;
  auto client = platform::HttpClient::create(std::move(options));
  if (!client) return std::unexpected(client.error().message);
  return std::move(*client);
}

[[nodiscard]] std::expected<Bytes, BodyFailure> fetch_body(const platform::HttpClient& client,
                                                           const std::string& url,
                                                           const std::optional<platform::SecretText>& token,
                                                           std::uint64_t limit) {
  platform::HttpRequest request;
  request.url = url;
  if (token) request.headers.push_back({"Authorization", platform::bearer_value(token->reveal()), true});
  request.body_limit = static_cast<std::size_t>(limit);
  auto reply = client.send(request);
  // Wiped before the reply is looked at, so the success path and every failure path leave no
  // readable token in this request. The bearer header is the only one added, so back() is that
  // header.
  if (token) platform::wipe_string(request.headers.back().value);
  if (!reply) {
    const auto& e = reply.error();
    // A status outside 2xx outranks the kind of transport failure: a 404 whose body could not be
    // read is reported as status 404, while a 200 whose body broke off goes on to the switch and
    // becomes unreadable.
    if (e.status != 0 && (e.status < 200 || e.status > 299))
      return std::unexpected(BodyFailure{BodyFailure::Kind::status, e.status, e.message});
    switch (e.kind) {
      case platform::HttpFailureKind::Network:
        return std::unexpected(BodyFailure{BodyFailure::Kind::no_answer, 0, e.message});
      case platform::HttpFailureKind::BodyRead:
        return std::unexpected(BodyFailure{BodyFailure::Kind::unreadable, e.status, e.message});
      case platform::HttpFailureKind::BodyTooLarge:
        return std::unexpected(BodyFailure{BodyFailure::Kind::too_large, e.status, e.message});
    }
  }
  if (reply->status < 200 || reply->status > 299)
    return std::unexpected(BodyFailure{BodyFailure::Kind::status, reply->status, {}});
  return Bytes(reply->body.begin(), reply->body.end());
}

[[nodiscard]] std::expected<void, PlaceError> stage_runtime_file(const fs::path& folder_path,
                                                                 std::string_view name,
                                                                 std::span<const std::uint8_t> bytes) {
  using Step = PlaceError::Step;
  auto folder = files::open_folder_no_follow(folder_path);
  if (!folder) return std::unexpected(PlaceError{Step::stage, folder.error()});
  const files::FileSpot target{*folder, std::string(name), folder_path / platform::utf8_path(name)};
  auto handle = files::recreate_part_file(target.sibling(kStagedSuffix));
  // A refusal may carry no system error; the symbolic link code then stands in, so that the caller
  // does not get a PlaceError whose error reads as success.
  if (!handle)
    return std::unexpected(PlaceError{
        Step::stage, handle.error().error ? handle.error().error
                                          : std::make_error_code(std::errc::too_many_symbolic_link_levels)});
  if (auto written = write_all(handle->fd(), bytes); !written) {
    // Closed before the removal because some platforms do not remove a file that is still open.
    // The half-written ".new" must not stay for a later commit to pick up.
    handle->close();
    (void)platform::remove_file_at((*folder)->fd(), std::string(name) + std::string(kStagedSuffix));
    return std::unexpected(PlaceError{Step::stage, written.error()});
  }
  return {};
}

void discard_staged_file(const fs::path& folder_path, std::string_view name) {
  if (auto folder = files::open_folder_no_follow(folder_path))
    (void)platform::remove_file_at((*folder)->fd(), std::string(name) + std::string(kStagedSuffix));
}

[[nodiscard]] std::expected<void, PlaceError> commit_runtime_file(const fs::path& folder_path,
                                                                  std::string_view name) {
  using Step = PlaceError::Step;
  auto folder = files::open_folder_no_follow(folder_path);
  if (!folder) return std::unexpected(PlaceError{Step::install, folder.error()});
  const platform::NativeFile dir = (*folder)->fd();
  const std::string target(name);
  const std::string staged = target + std::string(kStagedSuffix);
  const std::string backup = target + std::string(kBackupSuffix);

  const bool present = platform::entry_info_at(dir, target).has_value();
  // With nothing at the name there is nothing to back up, so a plain rename is enough and a ".bak"
  // from an earlier install is left alone.
  if (!present) {
    if (auto moved = platform::rename_at(dir, staged, dir, target); !moved) {
      (void)platform::remove_file_at(dir, staged);
      return std::unexpected(PlaceError{Step::install, moved.error()});
    }
    platform::sync_folder(dir);
    return {};
  }

  // The swap puts the new file in place in one step; the old one is then under the staged name.
  const auto swapped = platform::exchange_at(dir, staged, target);
  // For a.dll, the new bytes are now at a.dll and the old ones at a.dll.new, which is then renamed
  // to a.dll.bak. From here on the install has succeeded: if the backup cannot be kept, the old
  // file is deleted and the call still reports success.
  if (swapped) {
    (void)platform::remove_file_at(dir, backup);
    if (!platform::rename_at(dir, staged, dir, backup)) (void)platform::remove_file_at(dir, staged);
    platform::sync_folder(dir);
    return {};
  }
  // Only not_supported leads to the copying path below. Another error drops the staged file and
  // ends the call.
  if (swapped.error() != std::errc::not_supported) {
    (void)platform::remove_file_at(dir, staged);
    return std::unexpected(PlaceError{Step::install, swapped.error()});
  }
  // Without an exchange the old file is copied to the backup first and the new one then renamed
  // over it in one step: a process ended between two renames would leave no file at the name.
  (void)platform::remove_file_at(dir, backup);
  // Step::backup is the one failure that keeps the staged file, so the caller decides whether to
  // discard it. The target has only been read so far.
  if (auto copied = copy_at(dir, target, backup); !copied) {
    (void)platform::remove_file_at(dir, backup);
    return std::unexpected(PlaceError{Step::backup, copied.error()});
  }
  if (auto moved = platform::rename_at(dir, staged, dir, target); !moved) {
    (void)platform::remove_file_at(dir, staged);
    return std::unexpected(PlaceError{Step::install, moved.error()});
  }
  platform::sync_folder(dir);
  return {};
}

}  // namespace qlm::updates
