#pragma once
// What an open handle itself says about the file or folder it holds: its final path and, for a
// folder, its entries. Callers decide what a name or a prefix means to them.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace qlm::platform::windows {

// The handle's full path as the system gives it ("\\?\" prefix kept), of any length.
std::optional<std::wstring> final_path_of(HANDLE file);
// The same in its ordinary spelling: "\\?\C:\…" as "C:\…" and "\\?\UNC\server\…" as
// "\\server\…"; any other form as the system gives it.
std::optional<std::wstring> plain_final_path_of(HANDLE file);

struct FolderEntry {
  std::wstring name;
  DWORD attributes = 0;
};

// The open folder's entries but "." and "..", as its own handle lists them; none when the
// listing stopped on an error before its end.
std::optional<std::vector<FolderEntry>> folder_entries(HANDLE folder);

}  // namespace qlm::platform::windows
