#include "platform/named_thread.hpp"

#include <windows.h>

#include "platform/windows/wide_text.hpp"

namespace qlm::platform {
namespace {

using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);

// Looked up at run time: systems before Windows 10 1607 have no thread descriptions.
SetDescription set_description() {
  static const SetDescription found = [] {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel != nullptr ? reinterpret_cast<SetDescription>(
                                   reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription")))
                             : nullptr;
  }();
  return found;
}

}  // namespace

void name_this_thread(const std::string& name) noexcept {
  if (auto set = set_description()) {
    try {
      set(GetCurrentThread(), windows::to_wide(name).c_str());
    } catch (...) {
    }
  }
}

}  // namespace qlm::platform
