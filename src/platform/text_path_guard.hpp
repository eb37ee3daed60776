#pragma once
// Included ahead of every shared (not windows/) source of the Windows build (qlm_library): there
// a narrow string is no path source, so text becomes a path only through platform::utf8_path.
// The standard library of mingw would read the bytes in the system's code page, not as the
// UTF-8 they are, and a folder such as "Grävewind Ж" would reach the disk mangled.
#include <filesystem>
#include <string>
#include <string_view>

#ifdef _WIN32
template <>
inline constexpr bool std::filesystem::__detail::__is_path_src<std::string> = false;
template <>
inline constexpr bool std::filesystem::__detail::__is_path_src<std::string_view> = false;
#endif
