#include "qlm-adopted-feed/file_rules.hpp"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "qlm-adopted-feed/feed_code.hpp"

namespace qlm::feed {
namespace {

struct RoleInfo {
  std::string_view text;
  FileRole role;
};

constexpr std::array<RoleInfo, 7> kRoles = {{
    {"INTERNAL_SERVER", FileRole::InternalServer},
    {"UDP_PROXY", FileRole::UdpProxy},
    {"TRANSPORT_MODULE", FileRole::TransportModule},
    {"ADMISSION_KEY", FileRole::AdmissionKey},
    {"CONTENT_PAK", FileRole::ContentPak},
    {"OPTIONAL", FileRole::Optional},
    {"STARTER", FileRole::Starter},
}};

constexpr std::string_view kBinaries = "Morrow/Binaries/Win64/";

constexpr std::array<std::string_view, 5> kContentPaks = {
    "Morrow/Content/Paks/zzz_ashveil_trade_P.pak",
    "Morrow/Content/Paks/zzz_ashveil_market_P.pak",
    "Morrow/Content/Paks/zzz_ashveil_dunsmere_P.pak",
    "Morrow/Content/Paks/zzz_ashveil_inventory_P.pak",
    "Engine/Programs/CrashReportClient/Content/Paks/zzz_ashveil_crashreporter_P.pak",
};

constexpr std::array<std::string_view, 12> kProtectedExact = {
    "Gravewind.exe",
    "Morrow/Binaries/Win64/Gravewind-Win64-Shipping.exe",
    "Morrow/Binaries/Win64/xinput1_3.dll",
    "Morrow/Binaries/Win64/dxgi.dll",
    "Morrow/Binaries/Win64/version.dll",
    "Morrow/Binaries/Win64/dinput8.dll",
    "Morrow/Binaries/Win64/dwmapi.dll",
    "Morrow/Content/Paks/Morrow_0-WindowsClient.pak",
    "Engine/Binaries/Win64/CrashReportClient.exe",
    "Engine/Binaries/Win64/dxgi.dll",
    "Engine/Binaries/Win64/version.dll",
    "Engine/Binaries/Win64/dinput8.dll",
};

constexpr std::array<std::string_view, 5> kProtectedPrefixes = {
    "EasyAntiCheat/",
    "Engine/Binaries/",
    "Morrow/Content/Paks/Morrow_",
    "Morrow/Binaries/Win64/Gravewind-Win64-Shipping.exe.local/",
    "Morrow/Binaries/Win64/ue4ss/",
};

char fold_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char fold_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string to_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = fold_lower(c);
  return out;
}

bool ends_with_folded(std::string_view s, std::string_view suffix_lower) {
  if (s.size() < suffix_lower.size()) return false;
  return to_lower(s.substr(s.size() - suffix_lower.size())) == suffix_lower;
}

bool is_device_stem(std::string_view segment) {
  const std::string_view stem = segment.substr(0, segment.find('.'));
  std::string upper(stem);
  for (char& c : upper) c = fold_upper(c);
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL" || upper == "CONIN$" ||
      upper == "CONOUT$") {
    return true;
  }
  return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '0' &&
         upper[3] <= '9';
}

bool segment_ok(std::string_view segment) {
  if (segment.empty() || segment == "." || segment == ".." || segment.size() > 255 || segment.back() == '.') {
    return false;
  }
  if (is_device_stem(segment)) return false;
  for (std::size_t i = 0; i + 1 < segment.size(); ++i) {
    if (segment[i] == '~' && segment[i + 1] >= '0' && segment[i + 1] <= '9') return false;  // 8.3 short name
  }
  return true;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

[[nodiscard]] Result<OverlayFile> read_file_entry(const JsonValue& entry,
                                                  std::span<const std::string> allowed_optional_names,
                                                  std::uint64_t& block_total) {
  auto reader = object_reader(entry);
  if (!reader) return fail(reader.error());
  if (reader->empty()) return fail(code::kMissingField);

  auto path = required_member(*reader, "path");
  if (!path) return fail(path.error());
  if (!(*path)->is_string()) return fail(code::kWrongType);
  auto role_text = required_member(*reader, "role");
  if (!role_text) return fail(role_text.error());
  if (!(*role_text)->is_string()) return fail(code::kWrongType);
  auto size = required_member(*reader, "size");
  if (!size) return fail(size.error());
  if (!(*size)->is_integer()) return fail(code::kWrongType);
  auto sha = required_member(*reader, "sha256");
  if (!sha) return fail(sha.error());
  if (!(*sha)->is_string()) return fail(code::kWrongType);
  auto digest = parse_hex32_lower((*sha)->string());
  if (!digest) return fail(digest.error());
  auto group = required_member(*reader, "group");
  if (!group) return fail(group.error());
  if (!(*group)->is_string()) return fail(code::kWrongType);
  const JsonValue* blocks = optional_member(*reader, "blocks");
  if (const FeedCode unknown = check_unknown_members(std::move(*reader)); unknown != code::kOk) {
    return fail(unknown);
  }

  auto role = file_role((*role_text)->string());
  if (!role) return fail(role.error());
  if (*role == FileRole::Optional && allowed_optional_names.empty()) return fail(code::kDlssRefused);
  const std::string& group_text = (*group)->string();
  if (group_text != "base" && group_text != "dlss") return fail(code::kGroup);
  const bool dlss = group_text == "dlss";
  if (dlss != (*role == FileRole::Optional)) return fail(code::kGroup);

  const std::string& path_text = (*path)->string();
  if (check_relative_path(path_text) != code::kOk) return fail(code::kPathInvalid);
  if (is_protected_path(path_text)) return fail(code::kPathDenied);
  if (is_companion_file(path_text)) return fail(code::kPathCompanion);
  if (!role_path_allowed(*role, path_text, allowed_optional_names)) return fail(code::kPathNotFixed);

  const std::uint64_t bytes = (*size)->integer();
  const std::uint64_t max = *role == FileRole::ContentPak ? kMaxPakSize : kMaxFileSize;
  if (bytes < 1 || bytes > max) return fail(code::kSize);

  OverlayFile file;
  if (blocks != nullptr) {
    if (!blocks->is_array()) return fail(code::kWrongType);
    const std::uint64_t count = blocks->items().size();
    block_total = saturating_add(block_total, count);
    if (block_total > kMaxBlocks) return fail(code::kTooManyBlocks);
    if (count != bytes / kBlockSize + (bytes % kBlockSize != 0 ? 1 : 0)) return fail(code::kBlockCount);
    auto list = read_digest_list(*blocks);
    if (!list) return fail(list.error());
    file.blocks = std::move(*list);
  }
  file.path = path_text;
  file.size = bytes;
  file.digest = *digest;
  file.dlss = dlss;
  file.role = *role;
  return file;
}

}  // namespace

[[nodiscard]] Result<FileRole> file_role(std::string_view text) {
  for (const auto& r : kRoles) {
    if (r.text == text) return r.role;
  }
  if (text == "EXTRA" || text == "TRANSPORT_RUNTIME") return fail(code::kRoleRefused);
  return fail(code::kUnknownRole);
}

std::string_view file_role_text(FileRole role) {
  for (const auto& r : kRoles) {
    if (r.role == role) return r.text;
  }
  return "";
}

bool role_path_allowed(FileRole role, std::string_view path,
                       std::span<const std::string> allowed_optional_names) {
  switch (role) {
    case FileRole::InternalServer:
      return path == "Morrow/Binaries/Win64/Ashveil.dll";
    case FileRole::UdpProxy:
      return path == "Morrow/Binaries/Win64/winmm.dll";
    case FileRole::TransportModule:
      return path == "Morrow/Binaries/Win64/AshveilTransport.dll";
    case FileRole::AdmissionKey:
      return path == "Morrow/Binaries/Win64/p2p-admission-public.xy";
    case FileRole::ContentPak:
      return std::find(kContentPaks.begin(), kContentPaks.end(), path) != kContentPaks.end();
    case FileRole::Optional: {
      if (!path.starts_with(kBinaries)) return false;
      const std::string_view name = path.substr(kBinaries.size());
      return std::find(allowed_optional_names.begin(), allowed_optional_names.end(), name) !=
             allowed_optional_names.end();
    }
    case FileRole::Starter:
      return path == "qlm-start.exe";
  }
  return false;
}

bool is_companion_file(std::string_view path) {
  return ends_with_folded(path, ".sig") || ends_with_folded(path, ".utoc") || ends_with_folded(path, ".ucas");
}

FeedCode check_relative_path(std::string_view path) {
  if (path.empty() || path.size() > 1024) return code::kPathInvalid;
  for (const char c : path) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b < 0x21 || b > 0x7E) return code::kPathInvalid;
    if (std::string_view("\"*:<>?\\|").find(c) != std::string_view::npos) return code::kPathInvalid;
  }
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    const std::string_view segment =
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (!segment_ok(segment)) return code::kPathInvalid;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return code::kOk;
}

bool is_protected_path(std::string_view path) {
  const std::string folded = to_lower(path);
  for (const auto exact : kProtectedExact) {
    if (folded == to_lower(exact)) return true;
  }
  for (const auto prefix : kProtectedPrefixes) {
    if (folded.starts_with(to_lower(prefix))) return true;
  }
  return false;
}

[[nodiscard]] Result<std::vector<Digest>> read_digest_list(const JsonValue& array) {
  if (!array.is_array()) return fail(code::kWrongType);
  std::vector<Digest> out;
  out.reserve(array.items().size());
  for (const JsonValue& item : array.items()) {
    if (!item.is_string()) return fail(code::kWrongType);
    auto digest = parse_hex32_lower(item.string());
    if (!digest) return fail(digest.error());
    out.push_back(*digest);
  }
  return out;
}

std::vector<std::string> digests_to_hex(std::span<const Digest> digests) {
  std::vector<std::string> out;
  out.reserve(digests.size());
  for (const Digest& d : digests) out.push_back(hex_lower(d));
  return out;
}

[[nodiscard]] Result<std::vector<OverlayFile>> read_files(
    const JsonValue& files, std::span<const std::string> allowed_optional_names) {
  if (!files.is_array()) return fail(code::kWrongType);
  if (files.items().empty()) return fail(code::kMissingField);
  if (files.items().size() > kMaxFiles) return fail(code::kTooManyFiles);

  std::uint64_t block_total = 0;
  std::uint64_t byte_total = 0;
  std::unordered_set<std::string> seen;
  std::vector<OverlayFile> out;
  out.reserve(files.items().size());
  for (const JsonValue& entry : files.items()) {
    auto file = read_file_entry(entry, allowed_optional_names, block_total);
    if (!file) return fail(file.error());
    if (!seen.insert(to_lower(file->path)).second) return fail(code::kPathDuplicate);
    byte_total = saturating_add(byte_total, file->size);
    if (byte_total > kMaxTotalSize) return fail(code::kSize);
    out.push_back(std::move(*file));
  }
  return out;
}

}  // namespace qlm::feed
