#pragma once
// What the two systems do differently that a test expects of the launcher.
namespace qlm::test {

#ifdef _WIN32
// Windows keeps a held file's name: nobody can rename it until it is released. Linux lets the
// name move; the launcher then still runs what it opened.
inline constexpr bool kHeldFilesKeepTheirNames = true;
// Windows paths name the same file in any case.
inline constexpr bool kPathsIgnoreCase = true;
// A listed process's command line is the very line it was started with; Linux joins its
// arguments, quoting those that hold a space.
inline constexpr bool kListedCommandLinesAsStarted = true;
#else
inline constexpr bool kHeldFilesKeepTheirNames = false;
inline constexpr bool kPathsIgnoreCase = false;
inline constexpr bool kListedCommandLinesAsStarted = false;
#endif

}  // namespace qlm::test
