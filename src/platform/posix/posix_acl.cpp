#include "platform/posix_acl.hpp"

#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace qlm::platform {
namespace {

constexpr std::uint32_t kVersion = 2;
constexpr std::size_t kEntryBytes = 8;
constexpr std::size_t kLargestList = 64 * 1024;

std::uint32_t get_le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t get_le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
void put_le32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void put_le16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

// Descriptors opened with O_PATH take no attribute calls of their own; their /proc name does.
std::string fd_name(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

ssize_t get_attribute(int fd, const char* name, char* buffer, std::size_t size) {
  const ssize_t n = ::fgetxattr(fd, name, buffer, size);
  if (n >= 0 || errno != EBADF) return n;
  return ::getxattr(fd_name(fd).c_str(), name, buffer, size);
}

int set_attribute(int fd, const char* name, const std::string& bytes) {
  if (::fsetxattr(fd, name, bytes.data(), bytes.size(), 0) == 0) return 0;
  if (errno != EBADF) return -1;
  return ::setxattr(fd_name(fd).c_str(), name, bytes.data(), bytes.size(), 0);
}

int remove_attribute(int fd, const char* name) {
  if (::fremovexattr(fd, name) == 0) return 0;
  if (errno != EBADF) return -1;
  return ::removexattr(fd_name(fd).c_str(), name);
}

const char* attribute_name(AclKind kind) {
  return kind == AclKind::access ? kAccessAclName.data() : kDefaultAclName.data();
}

bool known_tag(std::uint16_t tag) {
  switch (tag) {
    case 0x01:
    case 0x02:
    case 0x04:
    case 0x08:
    case 0x10:
    case 0x20:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<std::vector<AclEntry>> decode_acl(std::string_view bytes) {
  if (bytes.size() < 4 || (bytes.size() - 4) % kEntryBytes != 0) return std::nullopt;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  if (get_le32(p) != kVersion) return std::nullopt;
  std::vector<AclEntry> entries;
  for (std::size_t at = 4; at < bytes.size(); at += kEntryBytes) {
    const std::uint16_t tag = get_le16(p + at);
    if (!known_tag(tag)) return std::nullopt;
    entries.push_back({static_cast<AclTag>(tag), static_cast<std::uint16_t>(get_le16(p + at + 2) & 7),
                       get_le32(p + at + 4)});
  }
  return entries;
}

std::string encode_acl(const std::vector<AclEntry>& entries) {
  std::string out;
  put_le32(out, kVersion);
  for (const auto& e : entries) {
    put_le16(out, static_cast<std::uint16_t>(e.tag));
    put_le16(out, e.perm);
    const bool named = e.tag == AclTag::user || e.tag == AclTag::group;
    put_le32(out, named ? e.id : 0xFFFFFFFFu);
  }
  return out;
}

[[nodiscard]] std::expected<std::optional<std::vector<AclEntry>>, std::error_code> read_acl(int fd,
                                                                                            AclKind kind) {
  std::string buffer(4 + 32 * kEntryBytes, '\0');
  for (;;) {
    const ssize_t n = get_attribute(fd, attribute_name(kind), buffer.data(), buffer.size());
    if (n >= 0) {
      buffer.resize(static_cast<std::size_t>(n));
      break;
    }
    if (errno == ENODATA || errno == ENOTSUP) return std::optional<std::vector<AclEntry>>();
    if (errno != ERANGE || buffer.size() >= kLargestList)
      return std::unexpected(std::error_code(errno, std::generic_category()));
    buffer.resize(buffer.size() * 4);
  }
  auto entries = decode_acl(buffer);
  if (!entries) return std::unexpected(std::make_error_code(std::errc::illegal_byte_sequence));
  return std::optional<std::vector<AclEntry>>(std::move(*entries));
}

[[nodiscard]] std::expected<void, std::error_code> write_acl(int fd, AclKind kind,
                                                             const std::vector<AclEntry>& entries) {
  if (entries.empty()) {
    if (remove_attribute(fd, attribute_name(kind)) != 0 && errno != ENODATA)
      return std::unexpected(std::error_code(errno, std::generic_category()));
    return {};
  }
  const std::string bytes = encode_acl(entries);
  if (set_attribute(fd, attribute_name(kind), bytes) != 0)
    return std::unexpected(std::error_code(errno, std::generic_category()));
  return {};
}

std::uint16_t acl_mask_bits(const std::vector<AclEntry>& entries) {
  for (const auto& e : entries)
    if (e.tag == AclTag::mask) return e.perm;
  return 7;
}

}  // namespace qlm::platform
