/*
 * Calls the opener plug-in from the page and checks that an address in scope reaches xdg-open as
 * one argument, while one outside it is refused with an error. A small script named xdg-open,
 * placed first on PATH, records what it is given.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "framework_gtk/gtk_hosted_app.hpp"
#include "support/temp_folder.hpp"

namespace qlm {
namespace {

using fw::Json;
using test::GtkHostedApp;

TEST(GtkOpener, OpensOnlyAddressesInScopeWithXdgOpenAsOneArgument) {
  test::TempFolder dir;
  test::EnvGuard env;
  env.unset("APPDATA");
  env.unset("LOCALAPPDATA");
  env.set("XDG_CONFIG_HOME", (dir.path() / "config").string());
  env.set("XDG_DATA_HOME", (dir.path() / "data").string());
  // A stand-in for the desktop's handler that records each argument on a line of its own.
  const auto bin = dir.path() / "bin";
  const auto record = dir.path() / "opened.txt";
  std::filesystem::create_directories(bin);
  test::write_file(bin / "xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" +
                                         record.string() + "'; done\n");
  ::chmod((bin / "xdg-open").c_str(), 0755);
  // The old PATH stays behind the new folder: the script is found first and other programs can
  // still be found.
  env.set("PATH", bin.string() + ":" + std::getenv("PATH"));

  GtkHostedApp::run(GtkHostedApp::with_table({}), [&](GtkHostedApp& host) {
    ASSERT_TRUE(GtkHostedApp::eventually([&] { return host.window() != nullptr; }));
    ASSERT_TRUE(host.wait_for_page());
    auto open = [&](const std::string& url) {
      // Gives true with the result or false with the error, so a refusal is a value to compare.
      return host.eval(
          "try { return [true, await window.__QLM_BRIDGE__.invoke('plugin:opener|open_url', {url: " +
          Json(url).dump() + "})]; } catch (e) { return [false, e]; }");
    };
    // A shell would split this at the semicolon and run the touch command.
    const std::string odd = "https://quillmor.test/news?a=1;b=$(touch x)&c='d e'";
    auto opened = open(odd);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(*opened, Json::array({true, nullptr}));
    auto refused = open("https://elsewhere.test/");
    ASSERT_TRUE(refused) << refused.error();
    EXPECT_EQ(*refused, Json::array({false, "Not allowed to open url https://elsewhere.test/"}));
    ASSERT_TRUE(GtkHostedApp::eventually([&] { return std::filesystem::exists(record); }));
    // The record exists as soon as the script opens it, perhaps before the line is written.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // One argument, no shell: the serialised form of the parsed address (the form the scope check
    // looked at), its spaces and quotes percent-encoded.
    EXPECT_EQ(test::read_file(record), "https://quillmor.test/news?a=1;b=$(touch%20x)&c=%27d%20e%27\n");
    // A shell that ran the substitution in the test's working directory would have left this file.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "x"));
  });
}

}  // namespace
}  // namespace qlm
