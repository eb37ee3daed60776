#pragma once
// The rules a runtime manifest and its files must keep: which channels may be asked for, the
// runtime update key, the library's and extra files' size, digest and signature, the extra-file
// name rule, the content-pak path rule and signed statement, and which download addresses are
// approved. Pure checks: nothing here touches the network, and only the pak steps look at disk.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "app/coded_error.hpp"
#include "updates/runtime_manifest.hpp"

namespace qlm::updates {

inline constexpr std::uint64_t kRuntimeFileLimit = 209'715'200;  // 200 MiB; exactly this much passes
inline constexpr std::uint32_t kRuntimeGameBuild = 647472;

using RuntimeKey = std::array<std::uint8_t, 32>;

// The manifest's address for an exact "stable", "beta" or "dev": none is served yet, so those
// answer CORE_GRAVEWIND_MODULE_PENDING; any other text CORE_UPDATES_INVALID_CHANNEL.
[[nodiscard]] std::expected<std::string, app::CodedError> runtime_manifest_url(std::string_view channel);

// The build's runtime update key: strict base64 of 32 bytes (else CORE_UPDATES_KEY_INVALID or
// CORE_UPDATES_KEY_SIZE) that is a valid, non-small-order point (else CORE_UPDATES_KEY_INVALID).
[[nodiscard]] std::expected<RuntimeKey, app::CodedError> decode_runtime_public_key();
[[nodiscard]] std::expected<RuntimeKey, app::CodedError> decode_runtime_public_key(std::string_view text);

// Strict Ed25519 (canonical S, neither R nor the key of small order) of a base64 signature;
// `bad_text` for a signature that is not base64 of 64 bytes, `failed` when it does not verify.
[[nodiscard]] std::expected<void, app::CodedError> verify_runtime_bytes(const RuntimeKey& key,
                                                                        std::span<const std::uint8_t> message,
                                                                        std::string_view signature,
                                                                        std::string_view bad_text,
                                                                        std::string_view failed);

// The main library's bytes against the manifest: size and build (CORE_UPDATES_BUILD_MISMATCH),
// digest (CORE_UPDATES_HASH_FAILED), key, signature (CORE_UPDATES_SIGNATURE_INVALID,
// CORE_UPDATES_SIGNATURE_FAILED); the first failing step decides.
[[nodiscard]] std::expected<void, app::CodedError> verify_runtime_signature(
    const RuntimeManifest& manifest, std::span<const std::uint8_t> bytes);
[[nodiscard]] std::expected<void, app::CodedError> verify_runtime_signature(
    const RuntimeManifest& manifest, std::span<const std::uint8_t> bytes, const RuntimeKey& key);

// An extra file's bytes: CORE_UPDATES_EXTRA_SIZE, CORE_UPDATES_EXTRA_HASH,
// CORE_UPDATES_EXTRA_SIGNATURE, CORE_UPDATES_EXTRA_SIGNATURE_FAILED, each with the detail `name`.
[[nodiscard]] std::expected<void, app::CodedError> check_extra_file(const ExtraFile& extra,
                                                                    std::span<const std::uint8_t> bytes,
                                                                    const RuntimeKey& key);

// The digest's lower-case hex text and the manifest's text are equal ignoring ASCII case (and of
// equal length).
bool digest_matches(std::string_view computed_lower_hex, std::string_view manifest_text);

// 1 to 96 ASCII letters, digits, "-", "." and "_"; no ".."; not "."; no trailing dot; not a
// reserved device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without an extension); not
// the library's name in any case.
bool is_safe_extra_name(std::string_view name);

// Every extra name keeps the rule, and no two runtime files could meet on one name: no extra
// equals another (ASCII case ignored), the library's name, or either's ".new" or ".bak" sibling.
// The first bad name, or none.
std::optional<std::string> first_unsafe_extra_name(const RuntimeManifest& manifest);

// The candidate is an https address on the reference address's host and port (the reference's
// scheme https too); path, query and user information are not compared.
bool approve_runtime_url(std::string_view candidate, std::string_view reference);
// The runtime manifest endpoint setting, the reference of download approval.
std::string runtime_manifest_reference();

// Every pak keeps the pak path rule and none is listed twice (ASCII case ignored); else
// CORE_UPDATES_MANIFEST_READ.
[[nodiscard]] std::expected<void, app::CodedError> check_manifest_paks(const RuntimeManifest& manifest);

// What a pak's signature covers: "ASHVEIL_RUNTIME_CONTENT_PAK", "v1", the path, the size in
// decimal and the digest lower-cased, one per line. The file itself is then proven by its digest
// while it streams.
std::string content_pak_statement(const ContentPak& pak);
// CORE_UPDATES_PAK_SIGNATURE (not base64 of 64 bytes) or CORE_UPDATES_PAK_SIGNATURE_FAILED, with
// the detail `name` (the pak's file name).
[[nodiscard]] std::expected<void, app::CodedError> check_content_pak_signature(const ContentPak& pak,
                                                                               const RuntimeKey& key);

// The game folder of a binaries folder (ROOT of ROOT/Morrow/Binaries/Win64, any letter case);
// none for a folder of another layout.
std::optional<std::filesystem::path> game_root_of_binaries(const std::filesystem::path& binaries);

// The pak's file below the game folder, every folder on the way checked for links:
// CORE_GAME_FILES_UNSAFE_PAK for a path that breaks the rule or meets a link,
// CORE_UPDATES_PAK_NO_GAME_FOLDER when the binaries folder is not inside a game folder.
[[nodiscard]] std::expected<std::filesystem::path, app::CodedError> content_pak_path(
    const std::filesystem::path& binaries, std::string_view relative);

// Whether the pak's file is in place: a regular file of its size and digest.
[[nodiscard]] std::expected<bool, app::CodedError> content_pak_in_place(const std::filesystem::path& binaries,
                                                                        const ContentPak& pak);

}  // namespace qlm::updates
