#pragma once
// The list of every file of the one game build the launcher installs (version "1.14.7", build
// 647472), embedded in the program as a JSON document with Portuguese keys. It is a build input:
// the CMake setting QLM_BASE_FILE_LIST names the document, and the expected entry count and byte
// total come from that same document when the program is built.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qlm::install {

// One entry of the document ("arquivos").
struct RawFile {
  std::string path;  // relative to the game folder, "/" separators
  std::uint64_t size = 0;
  std::string sha256;     // 64 lower-case hex digits
  bool preserve = false;  // a file the player changes: a repair leaves it alone
};

// The checked list, in document order, without the entries the launcher never installs, and an
// index from each kept entry's ASCII-lower-cased path to its position.
struct BaseFileList {
  std::vector<RawFile> entries;
  std::unordered_map<std::string, std::size_t> index;
};

enum class BaseListFailure { Syntax, Header, Count, Entry, Total, FileUnderFile };

// Parses and checks a document: header, count, each entry (safe path, lower-case digest, size
// 1 byte to 4 GiB, no overflow, no two paths equal ignoring case), the totals, and no path that
// is a folder of another.
[[nodiscard]] std::expected<BaseFileList, BaseListFailure> parse_base_list(std::string_view text,
                                                                           std::uint64_t expected_count,
                                                                           std::uint64_t expected_total);

// The embedded document, parsed once per process on first use (concurrent first callers wait);
// none when it failed a check (the failure is never retried).
const BaseFileList* base_manifest();

// True when the path is an entry of the list byte for byte; false for everything while the list
// is unavailable.
bool base_list_contains(std::string_view relative);

// The embedded document and the count and total its build input declares.
std::string_view embedded_base_list();
std::uint64_t embedded_base_list_count();
std::uint64_t embedded_base_list_total();

}  // namespace qlm::install
