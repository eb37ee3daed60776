#include "platform/system_opener.hpp"

#include <gtest/gtest.h>

namespace qlm::platform {
namespace {

// The desktop's handler is given the form of an address that the launcher's checks looked at,
// never text another reader could take for another host.
TEST(SystemOpener, TheHandlerGetsTheParsedFormOrNothing) {
  struct Case {
    const char* target;
    std::optional<std::string> given;
  } cases[] = {
      {"https://discord.gg/quillmor", "https://discord.gg/quillmor"},
      {"https://web.example\\@evil.example/x", "https://web.example/@evil.example/x"},
      {"HTTPS://Web.Example:443/a/../b?q=1 2", "https://web.example/b?q=1%202"},
#ifdef _WIN32
      {"C:\\Users\\player\\AppData\\Local\\QUILLMOR\\Logs",
       "C:\\Users\\player\\AppData\\Local\\QUILLMOR\\Logs"},
#else
      {"/home/player/.local/share/QUILLMOR/Logs/Sessions",
       "/home/player/.local/share/QUILLMOR/Logs/Sessions"},
#endif
      {"mailto:someone@example.com", std::nullopt},
      {"relative/folder", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(system_handler_argument(c.target), c.given) << c.target;
}

}  // namespace
}  // namespace qlm::platform
