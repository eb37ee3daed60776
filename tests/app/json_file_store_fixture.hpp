#pragma once
// The store under test in a fresh folder, and records that cannot pass for one another when torn.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/json_file_store.hpp"
#include "support/temp_folder.hpp"

namespace qlm::app {

class JsonFileStoreTest : public ::testing::Test {
 protected:
  test::TempFolder tmp;
  JsonFileStore store{tmp.path() / "state" / "updates"};
  std::filesystem::path at(const char* name) const { return store.folder() / name; }
};

// A record whose every byte depends on its number, so a torn file cannot pass for a whole one.
inline std::string record(int n) {
  return "{\"n\":" + std::to_string(n) + ",\"pad\":\"" +
         std::string(20'000 + n % 7, static_cast<char>('a' + n % 26)) + "\"}";
}

inline bool is_whole_record(const std::string& bytes) {
  const auto comma = bytes.find(',');
  if (bytes.rfind("{\"n\":", 0) != 0 || comma == std::string::npos) return false;
  const int n = std::stoi(bytes.substr(5, comma - 5));
  return bytes == record(n);
}

}  // namespace qlm::app
