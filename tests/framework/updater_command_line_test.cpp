/*
 * Runs tables of arguments through the two functions that build an installer's command line,
 * comparing the whole string. Both move the /D= folder to the end without quotes, and both return
 * nullopt instead of a line when there are two folders or a quote in an argument or path.
 */
#include <gtest/gtest.h>

#include "framework/plugins/updater.hpp"

namespace qlm {
namespace {

struct Row {
  const char* what;
  std::vector<std::string> args;
  // Holds nullopt where the builder must refuse the arguments.
  std::optional<std::string> line;
};

TEST(InstallerCommandLine, TheFolderStandsUnquotedAndLastWhateverItHolds) {
  // The folder may come first in the arguments and still ends last, the others keeping their
  // order: /D=C:\Q L, /S, --x y becomes "/S" "--x y" /D=C:\Q L.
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
  // A quote in either path is refused even with no arguments; each of these two calls puts it in
  // one path only.
  EXPECT_EQ(fw::installer_command_line("C:\\u\\set\"up.exe", "p", {}), std::nullopt);
  EXPECT_EQ(fw::installer_command_line("i", "p\"", {}), std::nullopt);
}

// Windows: the package is the installer, run quietly.
TEST(InstallerCommandLine, ThePackageRunsQuietlyWithTheFolderUnquotedAndLast) {
  // No row passes /S: the function adds it itself, unquoted, straight after the package path.
  const std::vector<Row> rows = {
      {"a folder with spaces",
       {"/D=C:\\Program Files\\Quillmor Launcher"},
       R"("C:\t\quillmor-launcher-1.0.exe" /S /D=C:\Program Files\Quillmor Launcher)"},
      {"other arguments quoted, between the switch and the folder",
       {"/D=C:\\Q L", "--x y"},
       R"("C:\t\quillmor-launcher-1.0.exe" /S "--x y" /D=C:\Q L)"},
      {"two folders", {"/D=C:\\a", "/D=C:\\b"}, std::nullopt},
      {"a quote in an argument", {"/D=C:\\a\" /NCRC"}, std::nullopt},
  };
  for (const auto& row : rows)
    EXPECT_EQ(fw::package_installer_command_line("C:\\t\\quillmor-launcher-1.0.exe", row.args), row.line)
        << row.what;
  EXPECT_EQ(fw::package_installer_command_line("C:\\t\\q\"uote.exe", {}), std::nullopt);
}

}  // namespace
}  // namespace qlm
