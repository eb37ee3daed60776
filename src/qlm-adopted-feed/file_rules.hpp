#pragma once
// The overlay's file entries: closed roles with fixed paths, safe relative paths, the protected
// game files and the size limits. check_relative_path and is_protected_path are also the path
// rules of the base install, the file engine and the overlay apply.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qlm-adopted-feed/json.hpp"
#include "qlm-adopted-feed/result.hpp"
#include "qlm-adopted-feed/util.hpp"

namespace qlm::feed {

enum class FileRole : std::uint8_t {
  InternalServer = 0,
  UdpProxy = 1,
  TransportModule = 2,
  AdmissionKey = 3,
  ContentPak = 4,
  Optional = 5,
  Starter = 6,
};

inline constexpr std::uint64_t kBlockSize = 1048576;
inline constexpr std::uint64_t kMaxFileSize = 209715200;    // 200 MiB
inline constexpr std::uint64_t kMaxPakSize = 4294967296;    // 4 GiB
inline constexpr std::uint64_t kMaxTotalSize = 8589934592;  // 8 GiB
inline constexpr std::size_t kMaxFiles = 64;
inline constexpr std::uint64_t kMaxBlocks = 65536;

struct OverlayFile {
  std::string path;                           // as written in the payload
  std::optional<std::vector<Digest>> blocks;  // one per started MiB, when given
  std::uint64_t size = 0;
  Digest digest{};    // SHA-256 of the file
  bool dlss = false;  // group "dlss"
  FileRole role = FileRole::InternalServer;
};

// The payload member "files", checked entry by entry in document order.
[[nodiscard]] Result<std::vector<OverlayFile>> read_files(
    const JsonValue& files, std::span<const std::string> allowed_optional_names);

// 52 for an unknown role text, 53 for the refused "EXTRA" and "TRANSPORT_RUNTIME".
[[nodiscard]] Result<FileRole> file_role(std::string_view text);
// The payload's text of a role ("INTERNAL_SERVER" and so on).
std::string_view file_role_text(FileRole role);

bool role_path_allowed(FileRole role, std::string_view path,
                       std::span<const std::string> allowed_optional_names);
// Ends in ".sig", ".utoc" or ".ucas", ASCII case ignored.
bool is_companion_file(std::string_view path);
// 255 for a safe relative path with solidus separators, else 56.
FeedCode check_relative_path(std::string_view path);
// One of the game's own executables, base content or DLL-injection points (ASCII case ignored).
bool is_protected_path(std::string_view path);

// Digests of exactly 64 lower-case hex digits: 20 for an item that is not a string, 25 for bad hex.
[[nodiscard]] Result<std::vector<Digest>> read_digest_list(const JsonValue& array);
std::vector<std::string> digests_to_hex(std::span<const Digest> digests);

}  // namespace qlm::feed
