#pragma once
// Read-only checks of the game folder against the overlay's records: whether every applied file
// is still what the last apply put there, and how many extra pak and library files no release,
// ledger or protected list accounts for.
#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "files/file_ops.hpp"
#include "files/game_paths.hpp"
#include "files/link_check.hpp"
#include "overlay/applied_record.hpp"
#include "overlay/ledger_record.hpp"
#include "overlay/release_records.hpp"

namespace qlm::overlay {

struct AppliedFilesHeld {
  std::vector<files::FileHandle> files;  // one per hashed file, open for reading
};
struct AppliedFilesFailed {
  std::vector<std::string> paths;  // as written in the record, in record order
};
using AppliedCheck = std::variant<AppliedFilesHeld, AppliedFilesFailed>;

// Every file in record order; a file fails at its first failed test and the scan goes on. Content
// paks with a stamp are judged by size and stamp without reading them; every other file (and a
// pak without a stamp) is read and must hash to its record.
AppliedCheck check_applied_files(const std::filesystem::path& game_folder, const Applied& applied);

// Extra "zzz_ashveil_*.pak" files in "Morrow/Content/Paks" and ".dll" files in
// "Morrow/Binaries/Win64" that are neither protected, in the release, nor in the ledger.
std::uint64_t count_foreign_files(const std::filesystem::path& game_folder, const Release& release,
                                  const Ledger& ledger);

}  // namespace qlm::overlay
