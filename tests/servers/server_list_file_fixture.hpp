/*
 * Gives a test its own temporary folder, plus helpers that address, fill and read back
 * servers.json in it.
 */
#pragma once
// The server list file in a fresh folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "servers/server_list_file.hpp"
#include "support/temp_folder.hpp"

namespace qlm::servers {

class ServerListFile : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return dir_.path() / "servers.json"; }
  void write(const std::string& text) const { test::write_file(file(), text); }
  std::string read() const { return test::read_file(file()); }
  // Folds a result into one string, so a failed comparison prints the error text rather than a
  // bare false.
  std::string code(const std::expected<ServerEntry, app::CodedError>& r) {
    return r ? "ok" : r.error().text();
  }
  static NewServer realm(std::string name) { return {ServerKind::ashveil_realm, {}, {}, std::move(name)}; }
  test::TempFolder dir_;
};

}  // namespace qlm::servers
