/*
 * Turns a file's index and change time into a 64-bit fingerprint: the values go into a fixed byte
 * buffer, which is hashed with SHA-256 and cut to eight bytes.
 */
#include "overlay/pak_stamp.hpp"

#include <array>
#include <cstring>

#include "platform/file_at.hpp"
#include "qlm-adopted-feed/feed.hpp"

namespace qlm::overlay {
namespace {

constexpr std::string_view kDomain = "qlm pak stamp v1\n";
// Room for three 8-byte values after the 17-byte domain text, 41 bytes in all; one more put needs
// 8 more here.
constexpr std::size_t kSize = 24 + kDomain.size();

void put(std::array<std::uint8_t, kSize>& buf, std::size_t& at, std::uint64_t v) {
  for (int i = 7; i >= 0; --i) buf[at++] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

std::optional<std::uint64_t> pak_stamp(const std::filesystem::path& path) {
  // The file's identity and its last change (Linux: inode and ctime; Windows: file index and
  // change time).
  const auto info = platform::entry_info(path);
  if (!info || info->kind != platform::EntryKind::file) return std::nullopt;
  std::array<std::uint8_t, kSize> buf{};
  std::memcpy(buf.data(), kDomain.data(), kDomain.size());
  std::size_t at = kDomain.size();
  put(buf, at, info->id.index);
  put(buf, at, static_cast<std::uint64_t>(info->changed_ns / 1'000'000'000));
  put(buf, at, static_cast<std::uint64_t>(info->changed_ns % 1'000'000'000));
  const feed::Digest d = feed::sha256_digest(buf);
  std::uint64_t stamp = 0;
  // The first eight digest bytes, highest first, so bytes 01 02 lead to a stamp that begins
  // 0x0102.
  for (int i = 0; i < 8; ++i) stamp = (stamp << 8) | d[static_cast<std::size_t>(i)];
  return stamp;
}

}  // namespace qlm::overlay
