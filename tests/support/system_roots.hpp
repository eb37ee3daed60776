#pragma once
// Under Wine a process's first check of a server certificate imports the system's root
// certificates, taking a named semaphore that every process of the Wine prefix shares. A process
// killed while it holds it leaves that semaphore taken for good, and every later first check in
// the prefix waits for ever: requests of other programs then never reach their servers. A child
// that a test kills at a random moment makes that import before it tells the test it has begun.
#ifdef _WIN32
#include <windows.h>
#include <wincrypt.h>
#endif

namespace qlm::test {

inline void settle_system_roots() {
#ifdef _WIN32
  if (HCERTSTORE store = CertOpenSystemStoreW(0, L"ROOT")) CertCloseStore(store, 0);
#endif
}

}  // namespace qlm::test
