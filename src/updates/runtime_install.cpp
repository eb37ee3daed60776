/*
 * Runs one runtime install as a single pass: fetch the manifest, compare it with the disk,
 * download and prove what differs, then put it in place. Install carries the manifest, token, key
 * and folder from step to step, and run() fills them in the order the later steps need. Staging
 * only adds files beside the real ones and notes them in the staged lists; commit() takes them off
 * those lists as it places them, and the destructor removes whatever is still listed. A failure
 * before commit() therefore leaves the installed files as they were, while a failure inside it
 * keeps the files already placed.
 */
#include "updates/runtime_install.hpp"

#include "app/coded_error.hpp"
#include "files/file_digests.hpp"
#include "files/file_ops.hpp"
#include "install/content_paks.hpp"
#include "overlay/runtime_targets.hpp"
#include "platform/file_at.hpp"
#include "platform/sha256_stream.hpp"
#include "platform/utf8_path.hpp"
#include "qlm-adopted-feed/util.hpp"
#include "updates/content_ledger.hpp"
#include "updates/runtime_checks.hpp"
#include "updates/runtime_fetch.hpp"
#include "updates/runtime_files.hpp"
#include "updates/launcher_update_hold.hpp"
#include "updates/runtime_local_state.hpp"
#include "updates/runtime_lock.hpp"
#include "platform/http/bearer_value.hpp"

namespace qlm::updates {
namespace {

namespace fs = std::filesystem;
using Failure = std::unexpected<app::CodedError>;
using Result = std::expected<RuntimeUpdateStatus, app::CodedError>;

// Extras and the library get two minutes in total and are held in memory. Paks are streamed to
// disk and may take up to an hour.
constexpr std::chrono::milliseconds kFileTimeout{120'000};
constexpr std::chrono::milliseconds kPakConnectTimeout{20'000};
constexpr std::chrono::milliseconds kPakTimeout{3'600'000};

Failure fail(std::string_view code) { return std::unexpected(app::CodedError(code)); }
Failure fail(app::CodedError e) { return std::unexpected(std::move(e)); }

app::CodedError named(std::string_view code, std::string_view name) {
  return app::CodedError(code, {{"name", std::string(name)}});
}

// Made for one run and used as a temporary: it holds references to the parts and the server and a
// view of the channel, so all three must outlive it.
class Install {
 public:
  Install(const RuntimeParts& parts, std::string_view channel, const servers::ResolvedServer& server)
      : parts_(parts), channel_(channel), server_(server) {}
  // Cleans up on every way out of run(). After a full commit the lists are empty and this does
  // nothing.
  ~Install() { discard_staged(); }
  [[nodiscard]] Result run();

 private:
  // The relative name is kept beside the full paths because commit() works out the destination
  // again from it, and the ledger records the pak under it.
  struct StagedPak {
    fs::path path;
    fs::path staged;
    std::string relative;
  };

  void line(const std::string& text) const {
    if (parts_.log_line) parts_.log_line(text);
  }
  // The body of a GET, with the flows' lines for its failures; `label` names the file in them.
  [[nodiscard]] std::expected<Bytes, BodyFailure> download(const std::string& url, std::uint64_t limit,
                                                           std::string_view build_line,
                                                           std::string_view label, bool library);
  [[nodiscard]] std::expected<void, app::CodedError> check_addresses(const RuntimeLocalState& local);
  [[nodiscard]] std::expected<void, app::CodedError> stage_extra(const ExtraFile& extra);
  [[nodiscard]] std::expected<void, app::CodedError> stage_pak(const ContentPak& pak);
  [[nodiscard]] std::expected<void, app::CodedError> stage_library();
  [[nodiscard]] std::expected<void, app::CodedError> commit(ContentLedger& ledger);
  void discard_staged();
  void drop_stale_staged(const RuntimeLocalState& local);
  RuntimeUpdateStatus status(std::optional<std::string> current) const;

  const RuntimeParts& parts_;
  std::string_view channel_;
  const servers::ResolvedServer& server_;
  RuntimeManifest manifest_;
  std::optional<platform::SecretText> token_;
  // Zeroed until run() decodes the real key; the currency checks and the pak signature check must
  // not run before that.
  RuntimeKey key_{};
  fs::path binaries_;
  // Proven files waiting under their staging names, put in place only once all are proven.
  std::vector<std::string> staged_extras_;
  std::vector<StagedPak> staged_paks_;
  // Set only once the library is proven and written, and cleared as commit() takes it over.
  bool staged_library_ = false;
};

// Logs the failure and hands it back unchanged, so the caller can choose the error code. The
// library's lines have their own wording and do not use `label`.
std::expected<Bytes, BodyFailure> Install::download(const std::string& url, std::uint64_t limit,
                                                    std::string_view build_line, std::string_view label,
                                                    bool library) {
  auto client = runtime_http_client(kFileTimeout);
  if (!client) {
    line(std::string(build_line) + client.error());
    // Status -1 marks a client that could not be built. fetch_body gives 0 when there is no
    // answer, so the callers can tell a failed preparation from a failed download although both
    // have the kind no_answer.
    return std::unexpected(BodyFailure{BodyFailure::Kind::no_answer, -1, client.error()});
  }
  auto body = fetch_body(**client, url, token_, limit);
  if (!body) {
    const auto& e = body.error();
    switch (e.kind) {
      case BodyFailure::Kind::no_answer:
        line(library ? "[runtime update] download failed for " + url + ": " + e.message
                     : "[runtime update] download of " + std::string(label) + " failed: " + e.message);
        break;
      case BodyFailure::Kind::status:
        line(library ? "[runtime update] download returned " + std::to_string(e.status)
                     : "[runtime update] download of " + std::string(label) + " returned " +
                           std::to_string(e.status));
        break;
      case BodyFailure::Kind::unreadable:
        line(library ? "[runtime update] read response bytes failed: " + e.message
                     : "[runtime update] read of " + std::string(label) + " failed: " + e.message);
        break;
      // No line is written here: the callers turn this kind into a code of its own, apart from the
      // general download failure.
      case BodyFailure::Kind::too_large:
        break;
    }
  }
  return body;
}

// Every address the install would fetch from, and every pak's signed statement, before the first
// download: a refused manifest fetches and changes nothing.
std::expected<void, app::CodedError> Install::check_addresses(const RuntimeLocalState& local) {
  for (const auto& extra : manifest_.extra_files)
    if (!approve_runtime_url(extra.url, parts_.reference_url)) return fail("CORE_UPDATES_EXTRA_URL");
  for (const auto& pak : manifest_.content_paks) {
    auto in_place = content_pak_in_place(binaries_, pak);
    if (!in_place) return std::unexpected(in_place.error());
    // A pak already in place will not be fetched, so neither its statement nor its address can
    // stop the install.
    if (*in_place) continue;
    if (auto signed_ok = check_content_pak_signature(pak, key_); !signed_ok) return signed_ok;
    if (!approve_runtime_url(pak.url, parts_.reference_url)) return fail("CORE_UPDATES_PAK_URL");
  }
  // The library's address matters only when the library will be fetched. The extras above are
  // checked even when they are current.
  if (!local.main_current && !approve_runtime_url(manifest_.url, parts_.reference_url))
    return fail("CORE_UPDATES_URL_NOT_APPROVED");
  return {};
}

// Checks the file on disk again and skips a current one, so an install interrupted after some
// extras were placed does not fetch those again. The joined path relies on runtime_local_state
// having refused unsafe extra names earlier in run().
std::expected<void, app::CodedError> Install::stage_extra(const ExtraFile& extra) {
  if (extra_file_current(binaries_ / platform::utf8_path(extra.name), extra, key_)) return {};
  // The smaller of the declared size and the general cap wins. With a declared size of 1000 below
  // the cap, a body of 1001 bytes is refused as too large; a shorter one is left to
  // check_extra_file.
  const std::uint64_t limit = std::min(extra.size, kRuntimeFileLimit);
  auto body =
      download(extra.url, limit, "[runtime update] extra download client build failed: ", extra.name, false);
  if (!body) {
    if (body.error().kind == BodyFailure::Kind::too_large)
      return fail(named("CORE_UPDATES_EXTRA_SIZE", extra.name));
    return fail(body.error().status == -1 ? "CORE_UPDATES_PREPARE_DOWNLOAD" : "CORE_UPDATES_DOWNLOAD_FAILED");
  }
  auto key = decode_runtime_public_key();
  if (!key) return std::unexpected(key.error());
  // Proven while still in memory, so unproven bytes of an extra never reach the binaries folder.
  if (auto checked = check_extra_file(extra, *body, *key); !checked) return checked;
  if (auto staged = stage_runtime_file(binaries_, extra.name, *body); !staged)
    return fail(app::core_error_with_detail("CORE_UPDATES_STAGE_EXTRA", {{"name", extra.name}},
                                            staged.error().error));
  // Listed only after staging succeeded; stage_runtime_file removes its own part file when a write
  // fails.
  staged_extras_.push_back(extra.name);
  return {};
}

// Streams the pak straight into its part file and hashes it on the way, so a large pak is never
// held in memory. Unlike the extras, its bytes reach the disk before they are proven, but only
// under the staging name.
std::expected<void, app::CodedError> Install::stage_pak(const ContentPak& pak) {
  auto in_place = content_pak_in_place(binaries_, pak);
  if (!in_place) return std::unexpected(in_place.error());
  if (*in_place) return {};
  auto path = content_pak_path(binaries_, pak.path);
  if (!path) return std::unexpected(path.error());
  auto client = runtime_http_client(kPakTimeout, kPakConnectTimeout);
  if (!client) {
    line("[runtime update] content download client build failed: " + client.error());
    return fail("CORE_UPDATES_PREPARE_DOWNLOAD");
  }
  std::error_code ec;
  // A pak may sit in a subfolder that does not exist yet, and the part file needs its parent.
  fs::create_directories(path->parent_path(), ec);
  if (ec) return fail(app::core_error_with_detail("CORE_UPDATES_STAGE_FAILED", {}, ec));
  // The folders may have been made just now: look at the way once more before writing.
  path = content_pak_path(binaries_, pak.path);
  if (!path) return std::unexpected(path.error());
  const fs::path staged = install::staged_file_name(*path);
  auto handle = files::recreate_part_file(staged);
  if (!handle)
    return fail(app::core_error_with_detail("CORE_UPDATES_STAGE_FAILED", {}, handle.error().error));
  // Every failure after the part file exists must leave through here. The file is not in
  // staged_paks_ yet, so the destructor would not remove it.
  const auto drop = [&](app::CodedError error) -> std::expected<void, app::CodedError> {
    handle->close();
    (void)files::remove_game_file(staged);
    return std::unexpected(std::move(error));
  };

  platform::HttpRequest request;
  request.url = pak.url;
  if (token_) request.headers.push_back({"Authorization", platform::bearer_value(token_->reveal()), true});
  auto stream = (*client)->open(request);
  // Done as soon as the request has been opened and before any return, so the header copy of the
  // token does not last through a long download.
  if (token_) platform::wipe_string(request.headers.back().value);
  if (!stream) {
    line("[runtime update] download of " + pak.path + " failed: " + stream.error().message);
    return drop(app::CodedError("CORE_UPDATES_DOWNLOAD_FAILED"));
  }
  const long status = (*stream)->head().status;
  if (status < 200 || status > 299) {
    line("[runtime update] download of " + pak.path + " returned " + std::to_string(status));
    return drop(app::CodedError("CORE_UPDATES_DOWNLOAD_FAILED"));
  }
  platform::Sha256Stream digest;
  std::uint64_t received = 0;
  std::vector<std::uint8_t> buffer(files::kHashStep);
  for (;;) {
    auto n = (*stream)->read(buffer);
    if (!n) {
      line("[runtime update] read of " + pak.path + " failed: " + n.error().message);
      return drop(app::CodedError("CORE_UPDATES_DOWNLOAD_FAILED"));
    }
    if (*n == 0) break;
    received += *n;
    // Tested before the write, so the part file never grows past the declared size. With a size of
    // 100 and pieces of 60 and 50, the second makes 110 and is dropped unwritten.
    if (received > pak.size) return drop(app::CodedError("CORE_UPDATES_HASH_FAILED"));
    const std::span<const std::uint8_t> piece(buffer.data(), *n);
    digest.update(piece);
    if (auto written = platform::write_all(handle->fd(), piece); !written)
      return drop(app::core_error_with_detail("CORE_UPDATES_STAGE_FAILED", {}, written.error()));
  }
  if (auto synced = platform::sync_file(handle->fd()); !synced)
    return drop(app::core_error_with_detail("CORE_UPDATES_STAGE_FAILED", {}, synced.error()));
  // The loop catches only a body that is too long; one that ends early is caught here, such as 60
  // bytes received of 100. The digest covers exactly the bytes written.
  if (received != pak.size || !digest_matches(feed::hex_lower(digest.finish()), pak.sha256))
    return drop(app::CodedError("CORE_UPDATES_HASH_FAILED"));
  // Closed before it is listed, since commit() will rename the file and some platforms refuse that
  // while it is open.
  handle->close();
  staged_paks_.push_back({*path, staged, pak.path});
  return {};
}

std::expected<void, app::CodedError> Install::stage_library() {
  const std::uint64_t limit = std::min(manifest_.size, kRuntimeFileLimit);
  auto body = download(manifest_.url, limit,
                       "[runtime update] download client build failed: ", kRuntimeLibrary, true);
  if (!body) {
    // A body longer than the manifest's size cannot be the announced build, so it gets the
    // mismatch code and not a download code.
    if (body.error().kind == BodyFailure::Kind::too_large) return fail("CORE_UPDATES_BUILD_MISMATCH");
    return fail(body.error().status == -1 ? "CORE_UPDATES_PREPARE_DOWNLOAD" : "CORE_UPDATES_DOWNLOAD_FAILED");
  }
  // As with the extras, the check runs on the bytes in memory and staging follows only when it
  // passes.
  if (auto verified = verify_runtime_signature(manifest_, *body); !verified) return verified;
  if (auto staged = stage_runtime_file(binaries_, kRuntimeLibrary, *body); !staged)
    return fail(app::core_error_with_detail("CORE_UPDATES_STAGE_FAILED", {}, staged.error().error));
  staged_library_ = true;
  return {};
}

// Puts every proven file in place: the extras, the paks (each recorded as it lands), the library last.
std::expected<void, app::CodedError> Install::commit(ContentLedger& ledger) {
  // Indexed by PlaceError::Step, so the order must follow that enum: stage 0, backup 1, install 2.
  // A failed backup picks CORE_UPDATES_BACKUP_EXTRA.
  static constexpr std::string_view kExtraCodes[] = {"CORE_UPDATES_STAGE_EXTRA", "CORE_UPDATES_BACKUP_EXTRA",
                                                     "CORE_UPDATES_INSTALL_EXTRA"};
  while (!staged_extras_.empty()) {
    const std::string name = staged_extras_.front();
    // Taken off the list before it is placed, because from here commit_runtime_file deals with the
    // staged name. The entries behind it stay listed and are still discarded if this one fails.
    staged_extras_.erase(staged_extras_.begin());
    if (auto placed = commit_runtime_file(binaries_, name); !placed) {
      // A failed backup is the case where commit_runtime_file keeps the staged file. The name has
      // left the list, so nobody else would remove it.
      if (placed.error().step == PlaceError::Step::backup) discard_staged_file(binaries_, name);
      return fail(app::core_error_with_detail(kExtraCodes[static_cast<int>(placed.error().step)],
                                              {{"name", name}}, placed.error().error));
    }
  }
  while (!staged_paks_.empty()) {
    const StagedPak pak = staged_paks_.front();
    staged_paks_.erase(staged_paks_.begin());
    // The way to the pak is looked at once more right before the rename.
    auto path = content_pak_path(binaries_, pak.relative);
    if (!path) {
      (void)files::remove_game_file(pak.staged);
      return std::unexpected(path.error());
    }
    // Paks are moved over the old file directly and no ".bak" is made for them.
    if (auto moved = files::move_replace(pak.staged, *path); !moved) {
      (void)files::remove_game_file(pak.staged);
      return fail(app::core_error_with_detail("CORE_UPDATES_INSTALL_FAILED", {}, moved.error()));
    }
    record_installed_pak(binaries_, pak.relative, ledger);
    // Saved after each pak and not once at the end, so a stop between two paks still leaves a
    // ledger that names those already placed.
    write_content_ledger(parts_.ledger_path, ledger);
  }
  if (staged_library_) {
    staged_library_ = false;
    static constexpr std::string_view kCodes[] = {"CORE_UPDATES_STAGE_FAILED", "CORE_UPDATES_REPLACE_FAILED",
                                                  "CORE_UPDATES_INSTALL_FAILED"};
    if (auto placed = commit_runtime_file(binaries_, kRuntimeLibrary); !placed)
      return fail(app::core_error_with_detail(kCodes[static_cast<int>(placed.error().step)], {},
                                              placed.error().error));
  }
  return {};
}

// A kill right after a swap leaves the replaced file under its staging name while the current
// one is in place: nothing else would ever remove it.
void Install::drop_stale_staged(const RuntimeLocalState& local) {
  const auto drop_unless = [&](std::string_view name, std::string_view sha256) {
    const fs::path staged = binaries_ / platform::utf8_path(std::string(name) + std::string(kStagedSuffix));
    if (!files::file_present(staged)) return;
    // A staged file whose digest equals the manifest's is left; any other content is a leftover.
    // Compared in lower case, since the manifest's spelling may differ.
    if (files::file_sha256(staged) != overlay::lower_ascii_digest(sha256))
      discard_staged_file(binaries_, name);
  };
  // Only names whose real file is current are looked at. For the others, staging will recreate the
  // part file anyway.
  if (local.main_current) drop_unless(kRuntimeLibrary, manifest_.sha256);
  for (const auto& extra : manifest_.extra_files)
    if (extra_file_current(binaries_ / platform::utf8_path(extra.name), extra, key_))
      drop_unless(extra.name, extra.sha256);
}

// Safe to repeat, as the lists are emptied at the end. Results are ignored because it also runs
// from the destructor, where there is nobody to report to.
void Install::discard_staged() {
  for (const auto& name : staged_extras_) discard_staged_file(binaries_, name);
  for (const auto& pak : staged_paks_) (void)files::remove_game_file(pak.staged);
  if (staged_library_) discard_staged_file(binaries_, kRuntimeLibrary);
  staged_extras_.clear();
  staged_paks_.clear();
  staged_library_ = false;
}

// Describes the state after a successful run, so `available` is false. The caller passes the
// digest now on disk, which can be absent.
RuntimeUpdateStatus Install::status(std::optional<std::string> current) const {
  RuntimeUpdateStatus s;
  s.available = false;
  s.version = manifest_.version;
  s.current_sha256 = std::move(current);
  s.latest_sha256 = manifest_.sha256;
  s.size = manifest_.size;
  s.feed_managed = true;
  s.files = runtime_file_list(manifest_);
  return s;
}

Result Install::run() {
  auto fetched = runtime_manifest_with_session(parts_, channel_);
  if (!fetched) return std::unexpected(fetched.error());
  // A fetch that succeeds but holds no manifest is not a transport failure and gets its own code.
  if (!*fetched) return fail("CORE_UPDATES_NO_UPDATE");
  manifest_ = std::move((*fetched)->manifest);
  token_ = std::move((*fetched)->token);

  auto key = decode_runtime_public_key();
  if (!key) return std::unexpected(key.error());
  key_ = *key;
  if (auto paks = check_manifest_paks(manifest_); !paks) return std::unexpected(paks.error());

  auto binaries = resolve_game_binaries_dir(server_);
  if (!binaries) return std::unexpected(binaries.error());
  binaries_ = *binaries;

  auto local = runtime_local_state(binaries_, manifest_, key_, parts_.ledger_path);
  if (!local) return std::unexpected(local.error());
  // Must come before the early return below: with everything current, no later step would touch a
  // leftover.
  drop_stale_staged(*local);
  if (local->all_current) return status(local->installed_sha256);

  // Asked only once there is something to change, so a current runtime gets its status even while
  // the game runs. Without a callback the game counts as not running.
  auto running = parts_.game_running ? parts_.game_running() : std::expected<bool, app::CodedError>(false);
  if (!running) return std::unexpected(running.error());
  if (*running) return fail("CORE_UPDATES_CLOSE_BEFORE_UPDATE");

  if (auto checked = check_addresses(*local); !checked) return std::unexpected(checked.error());
  for (const auto& extra : manifest_.extra_files)
    if (auto staged = stage_extra(extra); !staged) return std::unexpected(staged.error());
  for (const auto& pak : manifest_.content_paks)
    if (auto staged = stage_pak(pak); !staged) return std::unexpected(staged.error());
  // The library is staged last, after all extras and paks, so a failure among those saves its
  // download.
  if (!local->main_current)
    if (auto staged = stage_library(); !staged) return std::unexpected(staged.error());

  auto ledger = read_content_ledger(parts_.ledger_path);
  // Pruning waits until everything is staged, so a failed download does not cost the user any old
  // pak. The shortened ledger is saved before commit() adds to the same object.
  prune_stale_content_paks(binaries_, manifest_, ledger);
  write_content_ledger(parts_.ledger_path, ledger);
  if (auto committed = commit(ledger); !committed) return std::unexpected(committed.error());
  // If the library was left alone, the digest measured on disk is reported; otherwise the
  // manifest's, in lower case, which the newly placed file was verified against.
  return status(local->main_current
                    ? local->installed_sha256
                    : std::optional<std::string>(overlay::lower_ascii_digest(manifest_.sha256)));
}

}  // namespace

// The caller must already hold the runtime update lock; nothing here takes it or checks for it.
[[nodiscard]] Result run_runtime_update_locked(const RuntimeParts& parts, std::string_view channel,
                                               const servers::ResolvedServer& server) {
  if (server.entry.kind == servers::ServerKind::local) return own_files_status();
  return Install(parts, channel, server).run();
}

[[nodiscard]] Result run_runtime_update(const RuntimeParts& parts, std::string_view channel,
                                        const servers::ResolvedServer& server) {
  if (server.entry.kind == servers::ServerKind::local) return own_files_status();
  // `held` outlives the temporary Install in the return statement, so the destructor's clean-up of
  // staged files still happens under the lock.
  const auto held = runtime_update_lock().wait(parts.lock_wait);
  if (!held) return fail(kHoldBusy);
  return Install(parts, channel, server).run();
}

}  // namespace qlm::updates
