#include <gtest/gtest.h>

#include "framework/plugins/updater.hpp"

namespace qlm {
namespace {

TEST(InstallerCommandLine, TheFolderStandsUnquotedAndLastWhateverItHolds) {
  struct Row {
    const char* what;
    std::vector<std::string> args;
    std::optional<std::string> line;
  };
  const std::vector<Row> rows = {
      {"a folder with spaces",
       {"/D=C:\\Program Files\\Quillmor Launcher"},
       R"("C:\u\setup.exe" "C:\t\p.pkg" /D=C:\Program Files\Quillmor Launcher)"},
      {"other arguments quoted, the folder after them",
       {"/D=C:\\Q L", "/S", "--x y"},
       R"("C:\u\setup.exe" "C:\t\p.pkg" "/S" "--x y" /D=C:\Q L)"},
      {"no folder", {"/S"}, R"("C:\u\setup.exe" "C:\t\p.pkg" "/S")"},
      {"two folders", {"/D=C:\\a", "/D=C:\\b"}, std::nullopt},
      {"a quote in an argument", {"/D=C:\\a\" /S"}, std::nullopt},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(fw::installer_command_line("C:\\u\\setup.exe", "C:\\t\\p.pkg", row.args), row.line) << row.what;
  }
  EXPECT_EQ(fw::installer_command_line("C:\\u\\set\"up.exe", "p", {}), std::nullopt);
  EXPECT_EQ(fw::installer_command_line("i", "p\"", {}), std::nullopt);
}

}  // namespace
}  // namespace qlm
