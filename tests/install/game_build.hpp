#pragma once
// The tiny test build that the dev preset embeds as the base-game list, copied into a folder as
// a finished install would leave it.
#include <filesystem>
#include <string>

#include "support/temp_folder.hpp"
#include "support/build_path.hpp"

namespace qlm::test {

inline std::filesystem::path test_build_files() { return test::build_path(QLM_TEST_BUILD_FOLDER) / "files"; }

// ROOT with every file of the test build (Gravewind.exe included), owner-writable only.
inline std::filesystem::path install_test_build(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  fs::create_directories(root);
  fs::copy(test_build_files(), root, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  for (auto& e : fs::recursive_directory_iterator(root))
    fs::permissions(e.path(), e.is_directory() ? fs::perms(0755) : fs::perms(0644));
  fs::permissions(root, fs::perms(0755));
  return root;
}

inline std::filesystem::path binaries_of(const std::filesystem::path& root) {
  return root / "Morrow/Binaries/Win64";
}

}  // namespace qlm::test
