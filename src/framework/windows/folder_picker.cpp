#include <objbase.h>
#include <shobjidl.h>

#include <thread>

#include "framework/windows/task_dialog.hpp"
#include "platform/named_thread.hpp"
#include "platform/windows/wide_text.hpp"

namespace qlm::fw::windows {
namespace {

using platform::windows::error_text;
using platform::windows::to_utf8;
using platform::windows::to_wide;
using Picked = std::expected<std::optional<std::string>, std::string>;

std::string failed(const char* step, HRESULT result) {
  return std::string("the folder picker failed (") + step +
         "): " + error_text(static_cast<unsigned long>(result));
}

template <class T>
struct Released {
  T* p = nullptr;
  ~Released() {
    if (p) p->Release();
  }
};

// On a thread whose apartment is single-threaded.
[[nodiscard]] Picked show_picker(HWND owner, const std::string& title) {
  Released<IFileOpenDialog> dialog;
  HRESULT r = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog.p));
  if (FAILED(r)) return std::unexpected(failed("create", r));
  FILEOPENDIALOGOPTIONS options = 0;
  if (FAILED(r = dialog.p->GetOptions(&options))) return std::unexpected(failed("options", r));
  // Folders of the file system only: the answer is always a path.
  r = dialog.p->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST |
                           FOS_NOCHANGEDIR);
  if (FAILED(r)) return std::unexpected(failed("options", r));
  if (!title.empty()) (void)dialog.p->SetTitle(to_wide(title).c_str());
  r = dialog.p->Show(owner);
  if (r == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return std::optional<std::string>();
  if (FAILED(r)) return std::unexpected(failed("show", r));
  Released<IShellItem> item;
  if (FAILED(r = dialog.p->GetResult(&item.p))) return std::unexpected(failed("result", r));
  wchar_t* path = nullptr;
  if (FAILED(r = item.p->GetDisplayName(SIGDN_FILESYSPATH, &path))) return std::unexpected(failed("path", r));
  std::string chosen = to_utf8(path);
  CoTaskMemFree(path);
  return std::optional<std::string>(std::move(chosen));
}

// None when this thread already joined another kind of apartment for its own work.
std::optional<Picked> in_apartment(HWND owner, const std::string& title) {
  const HRESULT joined = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  if (joined == RPC_E_CHANGED_MODE) return std::nullopt;
  if (FAILED(joined)) return Picked(std::unexpected(failed("apartment", joined)));
  Picked picked = show_picker(owner, title);
  CoUninitialize();
  return picked;
}

}  // namespace

[[nodiscard]] std::expected<std::optional<std::string>, std::string> pick_folder(HWND owner,
                                                                                 const std::string& title) {
  if (auto picked = in_apartment(owner, title)) return std::move(*picked);
  // The picker then gets a thread of its own, and this one waits for it as for its own modal loop.
  std::optional<Picked> picked;
  std::thread([&] {
    platform::name_this_thread("folder-picker");
    picked = in_apartment(owner, title);
  }).join();
  if (!picked) return std::unexpected(std::string("the folder picker has no apartment"));
  return std::move(*picked);
}

}  // namespace qlm::fw::windows
