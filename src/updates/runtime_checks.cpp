/*
 * Checks a runtime manifest's paks, its signing key, the library, the extra files and download
 * addresses, and stops at the first rule broken. Library and extra-file bytes are measured, then
 * hashed, then checked against their signature. A pak's signature covers a short text with its
 * path, size and digest instead, so it can be checked before the pak is on disk. All signatures go
 * through one Ed25519 routine that takes its error codes from the caller. The only state kept is
 * the one-time libsodium set-up.
 */
#include "updates/runtime_checks.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>

#include "app/coded_error.hpp"
#include "install/content_paks.hpp"
#include "install/verify/protected_files.hpp"
#include "install_config/install_config.hpp"
#include "platform/settings/service_settings.hpp"
#include "platform/url.hpp"
#include "platform/utf8_path.hpp"
#include "qlm-adopted-feed/base64.hpp"
#include "qlm-adopted-feed/keys.hpp"
#include "qlm-adopted-feed/util.hpp"

namespace qlm::updates {
namespace {

namespace fs = std::filesystem;
using Failure = std::unexpected<app::CodedError>;

Failure fail(std::string_view code) { return std::unexpected(app::CodedError(code)); }
Failure fail_named(std::string_view code, std::string_view name) {
  return std::unexpected(app::CodedError(code, {{"name", std::string(name)}}));
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The size test must come first: std::equal with a single end iterator reads as many characters
// from b as a holds.
bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

std::string lowered(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = lower(c);
  return out;
}

bool name_byte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_';
}

// sodium_init gives 1 when the library is already set up and -1 on failure, so 0 and above count
// as ready. The static keeps the first answer, a failure included, for the life of the process.
bool ready_sodium() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::string hex_sha256(std::span<const std::uint8_t> bytes) {
  return feed::hex_lower(feed::sha256_digest(bytes));
}

// The part of a name before its first dot: what Windows reserves for its devices.
bool is_device_name(std::string_view name) {
  // A name without a dot is its own stem. "COM1.tar.dll" gives "com1" and is reserved; "com0" and
  // "com10.dll" are not, the first by its digit, the second by its length.
  const std::string stem = lowered(name.substr(0, name.find('.')));
  static constexpr std::array<std::string_view, 4> kPlain{"con", "prn", "aux", "nul"};
  if (std::find(kPlain.begin(), kPlain.end(), stem) != kPlain.end()) return true;
  return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) && stem[3] >= '1' &&
         stem[3] <= '9';
}

}  // namespace

[[nodiscard]] std::expected<std::string, app::CodedError> runtime_manifest_url(std::string_view channel) {
  if (channel != "stable" && channel != "beta" && channel != "dev")
    return fail("CORE_UPDATES_INVALID_CHANNEL");
  // The game backends do not publish a runtime manifest yet.
  return fail("CORE_GRAVEWIND_MODULE_PENDING");
}

[[nodiscard]] std::expected<RuntimeKey, app::CodedError> decode_runtime_public_key(std::string_view text) {
  auto bytes = feed::decode_base64_capped(text, 64);
  if (!bytes) return fail("CORE_UPDATES_KEY_INVALID");
  if (bytes->size() != 32) return fail("CORE_UPDATES_KEY_SIZE");
  RuntimeKey key{};
  std::copy(bytes->begin(), bytes->end(), key.begin());
  // Any 32 bytes can pass the size test, but libsodium answers 1 only for a canonical point of the
  // main subgroup. A failed libsodium set-up refuses the key too.
  if (!ready_sodium() || crypto_core_ed25519_is_valid_point(key.data()) != 1)
    return fail("CORE_UPDATES_KEY_INVALID");
  return key;
}

[[nodiscard]] std::expected<RuntimeKey, app::CodedError> decode_runtime_public_key() {
  return decode_runtime_public_key(feed::runtime_update_key_text());
}

[[nodiscard]] std::expected<void, app::CodedError> verify_runtime_bytes(const RuntimeKey& key,
                                                                        std::span<const std::uint8_t> message,
                                                                        std::string_view signature,
                                                                        std::string_view bad_text,
                                                                        std::string_view failed) {
  auto decoded = feed::decode_base64_capped(signature, 64);
  // libsodium reads 64 bytes from this pointer without being told a length, so a shorter signature
  // must stop here.
  if (!decoded || decoded->size() != 64) return fail(bad_text);
  if (!ready_sodium() ||
      crypto_sign_verify_detached(decoded->data(), message.data(), message.size(), key.data()) != 0)
    return fail(failed);
  return {};
}

bool digest_matches(std::string_view computed_lower_hex, std::string_view manifest_text) {
  return iequals(computed_lower_hex, manifest_text);
}

namespace {

// Steps 1 and 2 of the library check: size and build, then the digest.
[[nodiscard]] std::expected<void, app::CodedError> check_library_bytes(const RuntimeManifest& manifest,
                                                                       std::span<const std::uint8_t> bytes) {
  // The cheap tests run before the hash. A file of 209,715,200 bytes passes the limit and one byte
  // more does not; the manifest must also state the same length and build 647472.
  if (bytes.size() > kRuntimeFileLimit || manifest.target_changelist != kRuntimeGameBuild ||
      bytes.size() != manifest.size)
    return fail("CORE_UPDATES_BUILD_MISMATCH");
  if (!digest_matches(hex_sha256(bytes), manifest.sha256)) return fail("CORE_UPDATES_HASH_FAILED");
  return {};
}

}  // namespace

[[nodiscard]] std::expected<void, app::CodedError> verify_runtime_signature(
    const RuntimeManifest& manifest, std::span<const std::uint8_t> bytes, const RuntimeKey& key) {
  if (auto checked = check_library_bytes(manifest, bytes); !checked) return checked;
  return verify_runtime_bytes(key, bytes, manifest.signature, "CORE_UPDATES_SIGNATURE_INVALID",
                              "CORE_UPDATES_SIGNATURE_FAILED");
}

// The key is decoded only after size and digest have passed, so a wrong file is reported as such
// even when the key is unusable too.
[[nodiscard]] std::expected<void, app::CodedError> verify_runtime_signature(
    const RuntimeManifest& manifest, std::span<const std::uint8_t> bytes) {
  if (auto checked = check_library_bytes(manifest, bytes); !checked) return checked;
  auto key = decode_runtime_public_key();
  if (!key) return std::unexpected(key.error());
  return verify_runtime_bytes(*key, bytes, manifest.signature, "CORE_UPDATES_SIGNATURE_INVALID",
                              "CORE_UPDATES_SIGNATURE_FAILED");
}

[[nodiscard]] std::expected<void, app::CodedError> check_extra_file(const ExtraFile& extra,
                                                                    std::span<const std::uint8_t> bytes,
                                                                    const RuntimeKey& key) {
  if (bytes.size() != extra.size || bytes.size() > kRuntimeFileLimit)
    return fail_named("CORE_UPDATES_EXTRA_SIZE", extra.name);
  if (!digest_matches(hex_sha256(bytes), extra.sha256))
    return fail_named("CORE_UPDATES_EXTRA_HASH", extra.name);
  // Decoded here only to tell a malformed signature from one that does not verify. The routine
  // below decodes it again, and its two placeholder codes never leave this function, because the
  // error is replaced by one that carries the file's name.
  auto signature = feed::decode_base64_capped(extra.signature, 64);
  if (!signature || signature->size() != 64) return fail_named("CORE_UPDATES_EXTRA_SIGNATURE", extra.name);
  if (!verify_runtime_bytes(key, bytes, extra.signature, "bad", "failed"))
    return fail_named("CORE_UPDATES_EXTRA_SIGNATURE_FAILED", extra.name);
  return {};
}

bool is_safe_extra_name(std::string_view name) {
  if (name.empty() || name.size() > 96) return false;
  // The allowed set has no slash, backslash or colon, so a name cannot hold a folder, a drive or
  // an NTFS stream.
  if (!std::all_of(name.begin(), name.end(), name_byte)) return false;
  if (name.find("..") != std::string_view::npos || name == ".") return false;
  // Windows drops a trailing dot, so "Ashveil.dll." would open the library itself.
  if (name.back() == '.') return false;
  if (is_device_name(name)) return false;
  return !iequals(name, kRuntimeLibrary);
}

std::optional<std::string> first_unsafe_extra_name(const RuntimeManifest& manifest) {
  std::vector<std::string> taken{lowered(kRuntimeLibrary)};
  // Both directions are tested because either name may come first in the manifest. With "a.dll"
  // taken, "A.DLL.new" is lowered to "a.dll.new" and collides; with "a.dll.new" taken, "a.dll"
  // collides as well. "a.dll.new" and "a.dll.bak" do not collide with each other.
  const auto collides = [&](const std::string& a, const std::string& b) {
    return a == b || a == b + ".new" || a == b + ".bak" || b == a + ".new" || b == a + ".bak";
  };
  for (const auto& extra : manifest.extra_files) {
    if (!is_safe_extra_name(extra.name)) return extra.name;
    const std::string name = lowered(extra.name);
    if (std::any_of(taken.begin(), taken.end(), [&](const std::string& t) { return collides(name, t); }))
      return extra.name;
    taken.push_back(name);
  }
  return std::nullopt;
}

bool approve_runtime_url(std::string_view candidate, std::string_view reference) {
  auto url = platform::parse_url(candidate);
  auto ref = platform::parse_url(reference);
  if (!url || !ref) return false;
  if (url->scheme != "https" || ref->scheme != "https") return false;
  if (url->host != ref->host) return false;
  // Ports are compared with defaults filled in, so an https address without a port matches one
  // that spells out 443.
  return platform::url_port_or_default(*url) == platform::url_port_or_default(*ref);
}

std::string runtime_manifest_reference() {
  return platform::service_settings().game_backend_url + "/launcher/v1/runtime";
}

[[nodiscard]] std::expected<void, app::CodedError> check_manifest_paks(const RuntimeManifest& manifest) {
  std::vector<std::string> seen;
  for (const auto& pak : manifest.content_paks) {
    if (!install::is_content_pak_path(pak.path)) return fail("CORE_UPDATES_MANIFEST_READ");
    // Lower-casing makes two paths that differ only in ASCII case count as one, because Windows by
    // default opens the same file for both.
    std::string key = lowered(pak.path);
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) return fail("CORE_UPDATES_MANIFEST_READ");
    seen.push_back(std::move(key));
  }
  return {};
}

// The signer must produce exactly these bytes: five lines joined by newlines, with none after the
// digest. A size of 1024 and a digest starting "AB12" give "1024" and then "ab12" on the last
// line. The path keeps its letter case, so changing the case of one letter breaks the signature.
std::string content_pak_statement(const ContentPak& pak) {
  return "ASHVEIL_RUNTIME_CONTENT_PAK\nv1\n" + pak.path + "\n" + std::to_string(pak.size) + "\n" +
         lowered(pak.sha256);
}

[[nodiscard]] std::expected<void, app::CodedError> check_content_pak_signature(const ContentPak& pak,
                                                                               const RuntimeKey& key) {
  const std::string name = platform::path_utf8(platform::utf8_path(pak.path).filename());
  const std::string statement = content_pak_statement(pak);
  auto checked = verify_runtime_bytes(key, feed::as_bytes(statement), pak.signature,
                                      "CORE_UPDATES_PAK_SIGNATURE", "CORE_UPDATES_PAK_SIGNATURE_FAILED");
  if (!checked) return fail_named(checked.error().code(), name);
  return {};
}

std::optional<fs::path> game_root_of_binaries(const fs::path& binaries) {
  auto root = install_config::game_root_from_exe(binaries);
  if (!root) return std::nullopt;
  return *root;
}

[[nodiscard]] std::expected<fs::path, app::CodedError> content_pak_path(const fs::path& binaries,
                                                                        std::string_view relative) {
  if (!install::is_content_pak_path(relative)) return fail("CORE_GAME_FILES_UNSAFE_PAK");
  auto root = game_root_of_binaries(binaries);
  if (!root) return fail("CORE_UPDATES_PAK_NO_GAME_FOLDER");
  auto path = install::check_content_pak_path(*root, relative);
  if (!path) return std::unexpected(path.error());
  return *path;
}

// An error means that no acceptable path could be formed; false means the path is fine but the
// file is missing, of another size or digest, or could not be read.
[[nodiscard]] std::expected<bool, app::CodedError> content_pak_in_place(const fs::path& binaries,
                                                                        const ContentPak& pak) {
  auto path = content_pak_path(binaries, pak.path);
  if (!path) return std::unexpected(path.error());
  std::error_code ec;
  // symlink_status does not follow a link, so a link under the pak's name counts as not in place
  // even when its target would match.
  const auto status = fs::symlink_status(*path, ec);
  if (ec || !fs::is_regular_file(status)) return false;
  // A pak of another length is turned down here without the cost of a digest.
  if (fs::file_size(*path, ec) != pak.size || ec) return false;
  // Paks are large: an unchanged file answers from the protected-file cache.
  auto digest = install::verify_protected_file(*path, true);
  return digest && digest_matches(*digest, pak.sha256);
}

}  // namespace qlm::updates
