#pragma once
// The interface locale's tests start from "en" with no stored choice and no language variable, in
// folders of their own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/ui_locale.hpp"
#include "support/temp_folder.hpp"

namespace qlm::app {

class UiLocaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) env.unset(v);
    env.set("APPDATA", (tmp.path() / "roaming").string());
    env.set("LOCALAPPDATA", (tmp.path() / "local").string());
    reset();
  }
  void TearDown() override { reset(); }
  static void reset() {
    // Back to the start value without touching a stored file of another test.
    test::EnvGuard e;
    e.unset("APPDATA");
    e.unset("XDG_CONFIG_HOME");
    e.unset("HOME");
    ASSERT_TRUE(set_ui_locale("en").has_value());
  }
  std::filesystem::path folder() const { return tmp.path() / "roaming" / "com.quillmor.launcher"; }
  void store(const std::string& content) {
    std::filesystem::create_directories(folder());
    test::write_file(folder() / "ui-locale.txt", content);
  }
  test::TempFolder tmp;
  test::EnvGuard env;
};

}  // namespace qlm::app
