#pragma once
// Other spellings of one installed launcher's path, as many as this system can make: a link to
// its folder on Linux; on Windows its 8.3 short name, another drive letter for its folder (what
// subst makes) and a junction to its folder. A spelling the system cannot make here comes with the
// reason instead of a path. Drives and junctions are taken down again with the object.
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include "platform/windows/wide_text.hpp"
#include "support/wine.hpp"
#endif
#include "support/links.hpp"

namespace qlm::test {

struct Spelling {
  std::string what;
  std::filesystem::path path;  // empty when it cannot be made here
  std::string why_not;
};

class InstallSpellings {
 public:
  // `file` lies in a folder whose name is no 8.3 name; links and junctions go below `scratch`.
  InstallSpellings(const std::filesystem::path& file, const std::filesystem::path& scratch) {
    const auto folder = file.parent_path();
    const auto name = file.filename();
#ifdef _WIN32
    {
      std::wstring short_path(MAX_PATH, L'\0');
      const DWORD n = GetShortPathNameW(file.c_str(), short_path.data(), MAX_PATH);
      short_path.resize(n < MAX_PATH ? n : 0);
      if (!short_path.empty() && short_path != file.native())
        add("its 8.3 short name", short_path);
      else
        add_missing("its 8.3 short name", "the volume keeps no short names");
    }
    add_drive(folder, name);
    {
      DWORD error = 0;
      const auto junction = scratch / "junction to the install";
      if (make_junction(folder, junction, error)) {
        junctions_.push_back(junction);
        add("a junction to its folder", junction / name);
      } else {
        add_missing("a junction to its folder",
                    "the system makes no junction here (FSCTL_SET_REPARSE_POINT: error " +
                        std::to_string(error) + ")");
      }
    }
#else
    const auto link = scratch / "link to the install";
    if (make_link(folder, link, true))
      add("a link to its folder", link / name);
    else
      add_missing("a link to its folder", "the system makes no link here");
#endif
  }
  InstallSpellings(const InstallSpellings&) = delete;
  InstallSpellings& operator=(const InstallSpellings&) = delete;
  ~InstallSpellings() {
#ifdef _WIN32
    for (const auto& drive : drives_)
      DefineDosDeviceW(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, drive.first.c_str(),
                       drive.second.c_str());
    for (const auto& junction : junctions_) RemoveDirectoryW(junction.c_str());
#endif
  }

  const std::vector<Spelling>& all() const { return all_; }
  std::vector<Spelling> made() const {
    std::vector<Spelling> out;
    for (const auto& s : all_)
      if (!s.path.empty()) out.push_back(s);
    return out;
  }

 private:
  void add(std::string what, std::filesystem::path path) {
    all_.push_back({std::move(what), std::move(path), {}});
  }
  void add_missing(std::string what, std::string why) {
    all_.push_back({std::move(what), {}, std::move(why)});
  }

#ifdef _WIN32
  // A free drive letter for the folder, as subst makes one. Wine's DefineDosDeviceW answers
  // success but its drive reaches nothing; there Wine's own Z: drive, the host's root, reaches
  // the same file by another drive letter, and stands in.
  void add_drive(const std::filesystem::path& folder, const std::filesystem::path& name) {
    const std::wstring target = std::filesystem::absolute(folder).native();
    const DWORD used = GetLogicalDrives();
    for (wchar_t letter = L'Q'; letter <= L'Y'; ++letter) {
      if (used & (1u << (letter - L'A'))) continue;
      const std::wstring drive{letter, L':'};
      if (!DefineDosDeviceW(0, drive.c_str(), target.c_str())) continue;
      drives_.emplace_back(drive, target);
      const std::filesystem::path through = drive + L"\\" + name.native();
      if (GetFileAttributesW(through.c_str()) != INVALID_FILE_ATTRIBUTES) {
        add("another drive letter for its folder (subst)", through);
        return;
      }
      break;
    }
    if (under_wine()) {
      using UnixName = char*(CDECL*)(LPCWSTR);
      const auto unix_name = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
          GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
      const std::wstring file = (std::filesystem::path(target) / name).native();
      if (char* host = unix_name ? unix_name(file.c_str()) : nullptr) {
        std::wstring through = L"Z:" + platform::windows::to_wide(host);
        HeapFree(GetProcessHeap(), 0, host);
        for (auto& c : through)
          if (c == L'/') c = L'\\';
        if (through.size() > 2 && !file.starts_with(L"Z:") && !file.starts_with(L"z:") &&
            GetFileAttributesW(through.c_str()) != INVALID_FILE_ATTRIBUTES) {
          add("another drive letter for its folder (Wine's Z: drive)", through);
          return;
        }
      }
    }
    add_missing("another drive letter for its folder", "no drive letter made here reaches the folder");
  }

  std::vector<std::pair<std::wstring, std::wstring>> drives_;
  std::vector<std::filesystem::path> junctions_;
#endif
  std::vector<Spelling> all_;
};

}  // namespace qlm::test
