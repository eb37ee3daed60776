#pragma once
// The staging files (".qlmpart", ".qlmnew") this process created or adopted. A staging file on
// disk that is not listed here was left by someone else (an earlier run, another program) and is
// never trusted as a partial download without checking it. Empty at start, never saved; paths
// compare for exact equality. Safe from any thread.
#include <filesystem>

namespace qlm::files {

void remember_staging_file(const std::filesystem::path& path);
void forget_staging_file(const std::filesystem::path& path);
bool is_remembered_staging_file(const std::filesystem::path& path);

}  // namespace qlm::files
