/*
 * Works out how far the files on disk match a manifest, without changing any of them.
 * runtime_local_state judges the library first, then the extras, the paks and the leftovers known
 * to the ledger, and gathers the answer in two flags: main_current for the library alone and
 * all_current for everything. A file that merely differs clears a flag, while one that cannot be
 * judged ends the call with an error.
 */
#include "updates/runtime_local_state.hpp"

#include "app/coded_error.hpp"
#include "install/verify/protected_files.hpp"
#include "platform/file_at.hpp"
#include "platform/utf8_path.hpp"
#include "updates/content_ledger.hpp"
#include "updates/runtime_files.hpp"

namespace qlm::updates {
namespace {

namespace fs = std::filesystem;

// Anything that is not a plain file, such as a folder, has no size here and so never counts as
// current.
std::optional<std::uint64_t> size_of(const fs::path& path) {
  const auto st = platform::entry_info(path);
  if (!st || st->kind != platform::EntryKind::file) return std::nullopt;
  return st->size;
}

// A file that cannot be read or is above the limit counts as unsigned, which leads to a new
// download and not to an error.
bool library_signed(const fs::path& path, const RuntimeManifest& manifest, const RuntimeKey& key) {
  auto bytes = read_file_capped(path, kRuntimeFileLimit);
  return bytes && verify_runtime_signature(manifest, *bytes, key).has_value();
}

}  // namespace

bool test_runtime_counts([[maybe_unused]] const fs::path& binaries) {
#if defined(QLM_TEST_RUNTIME)
  return install::detect_test_runtime(binaries);
#else
  return false;
#endif
}

// Cheapest test first: a wrong size settles it without hashing, and a wrong digest without loading
// the file for the signature check.
bool extra_file_current(const fs::path& path, const ExtraFile& extra, const RuntimeKey& key) {
  const auto size = size_of(path);
  if (!size || *size != extra.size) return false;
  auto digest = install::verify_protected_file(path, false);
  if (!digest || !digest_matches(*digest, extra.sha256)) return false;
  auto bytes = read_file_capped(path, kRuntimeFileLimit);
  return bytes && check_extra_file(extra, *bytes, key).has_value();
}

[[nodiscard]] std::expected<RuntimeLocalState, app::CodedError> runtime_local_state(
    const fs::path& binaries, const RuntimeManifest& manifest, const RuntimeKey& key,
    const std::optional<fs::path>& ledger_path) {
  RuntimeLocalState state;
  const fs::path library = binaries / platform::utf8_path(kRuntimeLibrary);
  // A missing library is a normal first install and leaves installed_sha256 empty. One that is
  // there but cannot be checked is an error.
  if (platform::entry_info(library)) {
    auto digest = install::verify_protected_file(library, false);
    if (!digest) return std::unexpected(digest.error());
    state.installed_sha256 = *digest;
  }
  const auto size = size_of(library);
  state.main_current = size && *size == manifest.size && state.installed_sha256 &&
                       digest_matches(*state.installed_sha256, manifest.sha256) &&
                       library_signed(library, manifest, key);
  // installed_sha256 keeps the measured digest even when a test runtime is accepted here, so it
  // can differ from the manifest's.
  if (!state.main_current) state.main_current = test_runtime_counts(binaries);

  state.all_current = state.main_current;
  // Must stand before the loop, which joins the names to the binaries folder.
  if (auto bad = first_unsafe_extra_name(manifest)) {
    app::log_core_error("CORE_UPDATES_UNSAFE_EXTRA", *bad);
    return std::unexpected(app::CodedError("CORE_UPDATES_UNSAFE_EXTRA"));
  }
  for (const auto& extra : manifest.extra_files)
    if (state.all_current && !extra_file_current(binaries / platform::utf8_path(extra.name), extra, key))
      state.all_current = false;

  // Unlike the extras, paks are all looked at even after all_current is false, because an error
  // from one of them has to be returned.
  for (const auto& pak : manifest.content_paks) {
    auto in_place = content_pak_in_place(binaries, pak);
    if (!in_place) return std::unexpected(in_place.error());
    if (!*in_place) state.all_current = false;
  }
  const auto ledger = read_content_ledger(ledger_path);
  // A leftover pak alone is enough to start an install, which then downloads nothing and only
  // prunes.
  if (!stale_content_paks(binaries, manifest, ledger).empty()) state.all_current = false;
  return state;
}

}  // namespace qlm::updates
