#pragma once
// For a case that must run as a player's launcher runs, without raised rights: Wine runs every
// program elevated, but links a limited token to the elevated one. `rerun_limited_if_elevated`
// starts the case again in a child of that token and answers true (the caller then returns; the
// child's failures are the case's); in that child, or where this process is not elevated, it
// answers false and the case goes on. Windows only: elsewhere nothing is raised.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <cstdlib>

#include "platform/process_facts.hpp"
#include "support/own_process.hpp"
#endif

namespace qlm::test {

#ifdef _WIN32
// The limited token linked to this elevated process's own (the one the user runs with when not
// raised), as a primary token for a child, or none.
inline HANDLE limited_primary_token() {
  HANDLE own = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &own)) return nullptr;
  TOKEN_LINKED_TOKEN linked{};
  DWORD size = 0;
  const BOOL found = GetTokenInformation(own, TokenLinkedToken, &linked, sizeof linked, &size);
  CloseHandle(own);
  if (!found || linked.LinkedToken == nullptr) return nullptr;
  HANDLE primary = nullptr;
  const BOOL made = DuplicateTokenEx(linked.LinkedToken, TOKEN_ALL_ACCESS, nullptr, SecurityImpersonation,
                                     TokenPrimary, &primary);
  CloseHandle(linked.LinkedToken);
  return made ? primary : nullptr;
}

// Starts the current case again in a child with the limited token and waits for it.
inline void run_case_limited() {
  ASSERT_EQ(std::getenv(kOwnProcessVariable), nullptr) << "the limited child is elevated too";
  HANDLE limited = limited_primary_token();
  ASSERT_NE(limited, nullptr) << "no limited token to run the case with";
  run_own_process(current_test_name(), {}, limited);
  CloseHandle(limited);
}

inline bool rerun_limited_if_elevated() {
  if (!platform::process_elevated()) {
    mark_own_process_ran();  // in the limited child (if it is one): its body begins here
    return false;
  }
  run_case_limited();
  return true;
}
#else
inline bool rerun_limited_if_elevated() { return false; }
#endif

}  // namespace qlm::test
