#pragma once
// Wine lacks a few calls some cases need: such a case skips there, saying why, and runs on Linux
// and on Windows itself. `QLM_PLANT_LINK` plants a link a case needs (see links.hpp); where Wine
// answers success and makes none, the case skips.
#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include "support/links.hpp"

namespace qlm::test {

// Why a case that plants a link skips under Wine.
inline constexpr const char* kWineMakesNoLink = "Wine's CreateSymbolicLinkW makes no link";

inline bool under_wine() {
#ifdef _WIN32
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
#else
  return false;
#endif
}

}  // namespace qlm::test

#define QLM_PLANT_LINK(target, link, folder)                                        \
  do {                                                                              \
    if (!::qlm::test::make_link((target), (link), (folder))) {                      \
      if (::qlm::test::under_wine()) GTEST_SKIP() << ::qlm::test::kWineMakesNoLink; \
      FAIL() << "cannot make the link " << ::std::filesystem::path(link).string();  \
    }                                                                               \
  } while (false)
