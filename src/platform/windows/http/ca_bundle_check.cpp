/*
 * Loads PEM certificates into an in-memory Windows store and later judges a server's certificate
 * against that store. The load fills the store once; after that the check only reads it, and the
 * destructor closes it when the last shared owner lets go. A check builds a chain with the store
 * as an extra source of certificates, requires the chain's last element to be in the store, and
 * then matches the host, by address bytes or by name.
 */
#include "platform/windows/http/ca_bundle_check.hpp"

#include <ws2tcpip.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

namespace qlm::platform::windows {

std::expected<std::shared_ptr<CaBundle>, std::string> CaBundle::load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected("cannot read the CA bundle");
  std::stringstream text;
  text << in.rdbuf();
  const std::string pem = text.str();
  HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
  if (store == nullptr) return std::unexpected("cannot make a certificate store");
  // Owns the store from here on, so each later return, the error one included, closes it through
  // the destructor.
  std::shared_ptr<CaBundle> bundle(new CaBundle(store));
  constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
  constexpr std::string_view kEnd = "-----END CERTIFICATE-----";
  int added = 0;
  for (std::size_t at = pem.find(kBegin); at != std::string::npos; at = pem.find(kBegin, at)) {
    const std::size_t end = pem.find(kEnd, at);
    // A begin marker without its end marker stops the scan; certificates added before it still
    // count.
    if (end == std::string::npos) break;
    const std::string block = pem.substr(at, end + kEnd.size() - at);
    // Moved past the block before decoding, so that a `continue` below cannot find the same block
    // again: with the 25-character end marker at 1000, the next search starts at 1025.
    at = end + kEnd.size();
    DWORD size = 0;
    // The first call only asks for the decoded size, the second fills the buffer. A block that
    // does not decode is skipped rather than failing the whole bundle.
    if (!CryptStringToBinaryA(block.c_str(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER,
                              nullptr, &size, nullptr, nullptr)) {
      continue;
    }
    std::vector<BYTE> der(size);
    if (!CryptStringToBinaryA(block.c_str(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER,
                              der.data(), &size, nullptr, nullptr)) {
      continue;
    }
    // A certificate that appears twice is added, and counted, twice; the count only has to tell
    // none from some.
    if (CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), size, CERT_STORE_ADD_ALWAYS,
                                         nullptr)) {
      ++added;
    }
  }
  if (added == 0) return std::unexpected("the CA bundle holds no certificate");
  return bundle;
}

CaBundle::~CaBundle() {
  if (store_ != nullptr) CertCloseStore(store_, 0);
}

namespace {

// An address host ("127.0.0.1", "::1") as its bytes; none for a name.
std::optional<std::string> address_bytes(const std::wstring& host) {
  in_addr v4{};
  if (InetPtonW(AF_INET, host.c_str(), &v4) == 1)
    return std::string(reinterpret_cast<const char*>(&v4), sizeof v4);
  in6_addr v6{};
  if (InetPtonW(AF_INET6, host.c_str(), &v6) == 1)
    return std::string(reinterpret_cast<const char*>(&v6), sizeof v6);
  return std::nullopt;
}

// An address host must be one of the certificate's address names, byte for byte.
bool names_address(PCCERT_CONTEXT server, const std::string& address) {
  const CERT_EXTENSION* extension = CertFindExtension(szOID_SUBJECT_ALT_NAME2, server->pCertInfo->cExtension,
                                                      server->pCertInfo->rgExtension);
  if (extension == nullptr) return false;
  CERT_ALT_NAME_INFO* names = nullptr;
  DWORD size = 0;
  // The decoder allocates `names` itself, hence the LocalFree below once the loop is done.
  if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, extension->Value.pbData,
                           extension->Value.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, &names, &size)) {
    return false;
  }
  bool found = false;
  for (DWORD i = 0; i < names->cAltEntry && !found; ++i) {
    const CERT_ALT_NAME_ENTRY& entry = names->rgAltEntry[i];
    // The length is compared first, so memcmp never reads past a 4-byte entry when the host has 16
    // bytes.
    found = entry.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS && entry.IPAddress.cbData == address.size() &&
            std::memcmp(entry.IPAddress.pbData, address.data(), address.size()) == 0;
  }
  LocalFree(names);
  return found;
}

}  // namespace

bool CaBundle::trusts(PCCERT_CONTEXT server, const std::wstring& host) const {
  if (server == nullptr) return false;
  CERT_CHAIN_PARA para{};
  para.cbSize = sizeof para;
  PCCERT_CHAIN_CONTEXT chain = nullptr;
  // The store only helps to build the chain here; the system's roots can still end it, which is
  // why the root is looked up in the bundle below.
  if (!CertGetCertificateChain(nullptr, server, nullptr, store_, &para, 0, nullptr, &chain) ||
      chain == nullptr) {
    return false;
  }
  bool trusted = false;
  // Also keeps `cElement - 1` from wrapping below zero.
  if (chain->cChain > 0 && chain->rgpChain[0]->cElement > 0) {
    const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
    const PCCERT_CONTEXT root = simple->rgpElement[simple->cElement - 1]->pCertContext;
    // The root must be one of the bundle's own certificates, byte for byte.
    PCCERT_CONTEXT match =
        CertFindCertificateInStore(store_, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, root, nullptr);
    if (match != nullptr) {
      // Only the match's existence matters, so its reference is dropped at once.
      CertFreeCertificateContext(match);
      // Everything else about the chain must hold: an untrusted root is expected (the bundle's
      // roots are not the system's), nothing more.
      const DWORD errors =
          chain->TrustStatus.dwErrorStatus & ~static_cast<DWORD>(CERT_TRUST_IS_UNTRUSTED_ROOT);
      const auto address = address_bytes(host);
      if (errors == CERT_TRUST_NO_ERROR && address) {
        trusted = names_address(server, *address);
      } else if (errors == CERT_TRUST_NO_ERROR) {
        HTTPSPolicyCallbackData ssl{};
        ssl.cbStruct = sizeof ssl;
        ssl.dwAuthType = AUTHTYPE_SERVER;
        ssl.fdwChecks = 0x00000100;  // the unknown authority is the bundle's, already checked
        ssl.pwszServerName = const_cast<wchar_t*>(host.c_str());
        CERT_CHAIN_POLICY_PARA policy{};
        policy.cbSize = sizeof policy;
        policy.pvExtraPolicyPara = &ssl;
        CERT_CHAIN_POLICY_STATUS status{};
        status.cbSize = sizeof status;
        // The call's own result says only that the policy could be evaluated; the verdict, a name
        // mismatch for example, is in `dwError`, so both are needed.
        trusted = CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &status) &&
                  status.dwError == 0;
      }
    }
  }
  CertFreeCertificateChain(chain);
  return trusted;
}

}  // namespace qlm::platform::windows
