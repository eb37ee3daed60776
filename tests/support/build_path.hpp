#pragma once
// A path the build wrote into a test as text (a fixture folder, a helper program). It is UTF-8,
// as the checkout's path is, and may hold any letters: on Windows the standard library would read
// the narrow text in the "C" locale's byte-for-byte mapping instead, so it becomes a path only
// through the launcher's one conversion.
#include <filesystem>

#include "platform/utf8_path.hpp"

namespace qlm::test {

inline std::filesystem::path build_path(const char* text) { return platform::utf8_path(text); }

}  // namespace qlm::test
