#pragma once
// Server certificates checked against a CA bundle of the caller's instead of the system's roots
// (the test authorities of dev-override builds): the chain must end at one of the bundle's
// certificates and the leaf must name the host.
#include <winsock2.h>
#include <windows.h>
#include <wincrypt.h>

#include <expected>
#include <memory>
#include <string>

namespace qlm::platform::windows {

class CaBundle {
 public:
  // The PEM certificates of the file; an error when it holds none or cannot be read.
  [[nodiscard]] static std::expected<std::shared_ptr<CaBundle>, std::string> load(const std::string& path);
  ~CaBundle();
  CaBundle(const CaBundle&) = delete;
  CaBundle& operator=(const CaBundle&) = delete;

  // True when the server's certificate chains to the bundle and is valid for the host name.
  bool trusts(PCCERT_CONTEXT server, const std::wstring& host) const;

 private:
  explicit CaBundle(HCERTSTORE store) : store_(store) {}
  HCERTSTORE store_ = nullptr;
};

}  // namespace qlm::platform::windows
