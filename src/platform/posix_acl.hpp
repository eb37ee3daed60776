#pragma once
// POSIX access lists as Linux keeps them: the extended attributes "system.posix_acl_access" and
// "system.posix_acl_default" of an open file, read and written in their kernel form (a version
// word, then entries of tag, permission bits and id). A file without such an attribute has no
// list: its mode bits alone decide.
#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace qlm::platform {

enum class AclTag : std::uint16_t {
  user_obj = 0x01,
  user = 0x02,
  group_obj = 0x04,
  group = 0x08,
  mask = 0x10,
  other = 0x20,
};

inline constexpr std::uint16_t kAclRead = 0x04;
inline constexpr std::uint16_t kAclWrite = 0x02;
inline constexpr std::uint16_t kAclExecute = 0x01;

struct AclEntry {
  AclTag tag = AclTag::other;
  std::uint16_t perm = 0;
  std::uint32_t id = 0;  // the uid or gid of named entries
  friend bool operator==(const AclEntry&, const AclEntry&) = default;
};

enum class AclKind { access, folder_default };

inline constexpr std::string_view kAccessAclName = "system.posix_acl_access";
inline constexpr std::string_view kDefaultAclName = "system.posix_acl_default";

// The list of the open file, none when it has none (or the file system keeps none). A list
// that cannot be read or parsed is an error.
[[nodiscard]] std::expected<std::optional<std::vector<AclEntry>>, std::error_code> read_acl(int fd,
                                                                                            AclKind kind);

// The kernel form of a list, and its parse (none for a malformed attribute).
std::string encode_acl(const std::vector<AclEntry>& entries);
std::optional<std::vector<AclEntry>> decode_acl(std::string_view bytes);

// Replaces the list of the open file; an empty list removes the attribute.
[[nodiscard]] std::expected<void, std::error_code> write_acl(int fd, AclKind kind,
                                                             const std::vector<AclEntry>& entries);

// The mask entry's bits, or all bits when the list has no mask.
std::uint16_t acl_mask_bits(const std::vector<AclEntry>& entries);

}  // namespace qlm::platform
