#pragma once
// The few POSIX calls the tests use to set up their environment, on the Windows C runtime:
// included ahead of every test source of the Windows build. The program itself never uses it.
#ifdef _WIN32
#include <process.h>
#include <stdlib.h>

inline int setenv(const char* name, const char* value, int overwrite) {
  if (!overwrite && getenv(name) != nullptr) return 0;
  // Windows treats an empty value as removal: the launcher reads an empty value as unset too.
  return _putenv_s(name, value) == 0 ? 0 : -1;
}

inline int unsetenv(const char* name) { return _putenv_s(name, "") == 0 ? 0 : -1; }
#endif
