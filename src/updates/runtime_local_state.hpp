#pragma once
// The game folder against a runtime manifest: the installed library's digest, whether it is the
// signed release the manifest describes, and whether every extra file and content pak is in
// place with nothing stale recorded.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "updates/runtime_checks.hpp"
#include "updates/runtime_manifest.hpp"

namespace qlm::updates {

struct RuntimeLocalState {
  std::optional<std::string> installed_sha256;  // none when no library is installed
  bool main_current = false;
  bool all_current = false;
};

// A file of the manifest is current only when it has the manifest's size and digest and its
// signature verifies over its bytes (a manifest is not signed as a whole, so its digest alone
// proves nothing). Fails with the library's verification code, CORE_UPDATES_UNSAFE_EXTRA (an
// unsafe or colliding extra name, logged) or the content-pak path step's code.
[[nodiscard]] std::expected<RuntimeLocalState, app::CodedError> runtime_local_state(
    const std::filesystem::path& binaries, const RuntimeManifest& manifest, const RuntimeKey& key,
    const std::optional<std::filesystem::path>& ledger_path);

// Whether the file at `path` is the signed extra file of the manifest.
bool extra_file_current(const std::filesystem::path& path, const ExtraFile& extra, const RuntimeKey& key);

// A test runtime in the binaries folder counts as current, in builds made for tests only.
bool test_runtime_counts(const std::filesystem::path& binaries);

}  // namespace qlm::updates
