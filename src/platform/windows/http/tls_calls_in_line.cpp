#include "platform/windows/http/tls_calls_in_line.hpp"

// clang-format off
#include <windows.h>
#define SECURITY_WIN32
#include <security.h>
// clang-format on

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "platform/windows/under_wine.hpp"

namespace qlm::platform::windows {

namespace {

// The line is the process's, as the table it guards is. Recursive: a security call that reaches
// another through the exports stays in its own turn.
std::recursive_mutex& line() {
  static auto* held = new std::recursive_mutex();  // security calls may come during static teardown
  return *held;
}

// One wrapper per export: the export's own entry, called while holding the line.
template <int Index, typename Fn>
struct InLine;

template <int Index, typename R, typename... Args>
struct InLine<Index, R (*)(Args...)> {
  static inline R (*original)(Args...) = nullptr;
  static R call(Args... args) {
    std::lock_guard held(line());
    return original(args...);
  }
};

struct Export {
  const char* name;
  void* wrapper;
  void** original;
};

template <int Index, typename Fn>
Export export_of(const char* name) {
  using Wrap = InLine<Index, Fn>;
  return Export{name, reinterpret_cast<void*>(&Wrap::call), reinterpret_cast<void**>(&Wrap::original)};
}

// Every call WinHTTP makes into the security interface.
std::array<Export, 9> exports_to_line() {
  return {
      export_of<0, decltype(&::AcquireCredentialsHandleW)>("AcquireCredentialsHandleW"),
      export_of<1, decltype(&::DecryptMessage)>("DecryptMessage"),
      export_of<2, decltype(&::DeleteSecurityContext)>("DeleteSecurityContext"),
      export_of<3, decltype(&::EncryptMessage)>("EncryptMessage"),
      export_of<4, decltype(&::FreeContextBuffer)>("FreeContextBuffer"),
      export_of<5, decltype(&::FreeCredentialsHandle)>("FreeCredentialsHandle"),
      export_of<6, decltype(&::InitializeSecurityContextW)>("InitializeSecurityContextW"),
      export_of<7, decltype(&::QueryContextAttributesW)>("QueryContextAttributesW"),
      export_of<8, decltype(&::QuerySecurityPackageInfoW)>("QuerySecurityPackageInfoW"),
  };
}

// An absolute jump: the export table holds 32-bit offsets from the module, so each wrapper is
// reached through a stub placed within reach above the module.
constexpr std::size_t kStubSize = 16;

std::byte* stubs_near(std::byte* base, std::size_t image_size, std::size_t size) {
  constexpr std::uintptr_t kGranularity = 0x10000;
  auto at = (reinterpret_cast<std::uintptr_t>(base) + image_size + kGranularity - 1) & ~(kGranularity - 1);
  const auto limit = reinterpret_cast<std::uintptr_t>(base) + 0x7FFF0000u;
  for (; at + size < limit; at += kGranularity) {
    void* got = VirtualAlloc(reinterpret_cast<void*>(at), size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (got != nullptr) return static_cast<std::byte*>(got);
  }
  return nullptr;
}

bool line_exports(HMODULE module) {
  auto* base = reinterpret_cast<std::byte*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  if (directory.VirtualAddress == 0) return false;
  const auto* table = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
  auto* functions = reinterpret_cast<DWORD*>(base + table->AddressOfFunctions);
  const auto* names = reinterpret_cast<const DWORD*>(base + table->AddressOfNames);
  const auto* ordinals = reinterpret_cast<const WORD*>(base + table->AddressOfNameOrdinals);

  auto exports = exports_to_line();
  std::array<DWORD*, exports.size()> slots{};
  for (std::size_t e = 0; e < exports.size(); ++e) {
    for (DWORD i = 0; i < table->NumberOfNames && slots[e] == nullptr; ++i) {
      if (std::strcmp(reinterpret_cast<const char*>(base + names[i]), exports[e].name) == 0)
        slots[e] = &functions[ordinals[i]];
    }
    // A missing export or one forwarded elsewhere is not the layer this was made for.
    if (slots[e] == nullptr) return false;
    const DWORD offset = *slots[e];
    if (offset >= directory.VirtualAddress && offset < directory.VirtualAddress + directory.Size)
      return false;
  }

  std::byte* stubs = stubs_near(base, nt->OptionalHeader.SizeOfImage, exports.size() * kStubSize);
  if (stubs == nullptr) return false;
  for (std::size_t e = 0; e < exports.size(); ++e) {
    *exports[e].original = base + *slots[e];
    std::byte* stub = stubs + e * kStubSize;
    const unsigned char jump[6] = {0xFF, 0x25, 0, 0, 0, 0};  // jmp [rip+0]
    std::memcpy(stub, jump, sizeof jump);
    std::memcpy(stub + sizeof jump, &exports[e].wrapper, sizeof(void*));
  }
  DWORD was = 0;
  if (!VirtualProtect(stubs, exports.size() * kStubSize, PAGE_EXECUTE_READ, &was)) return false;
  FlushInstructionCache(GetCurrentProcess(), stubs, exports.size() * kStubSize);
  // Each entry is one aligned 32-bit store: a lookup sees the old entry or the new one.
  for (std::size_t e = 0; e < exports.size(); ++e) {
    if (!VirtualProtect(slots[e], sizeof(DWORD), PAGE_READWRITE, &was)) return false;
    *slots[e] = static_cast<DWORD>((stubs + e * kStubSize) - base);
    VirtualProtect(slots[e], sizeof(DWORD), was, &was);
  }
  return true;
}

}  // namespace

bool put_tls_calls_in_line() {
  static const bool in_line = [] {
    if (!under_wine()) return true;
    // Loaded for good: its exports now lead to this module's wrappers.
    HMODULE security = LoadLibraryW(L"secur32.dll");
    return security != nullptr && line_exports(security);
  }();
  return in_line;
}

}  // namespace qlm::platform::windows
