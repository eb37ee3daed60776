#pragma once

#include <filesystem>

namespace qlm::fakes {

// A certificate authority made for this test process and a server certificate it signed for
// 127.0.0.1 and localhost, written as PEM files into a fresh temporary folder. The launcher
// trusts the authority only through its CA bundle setting.
struct TestCertificates {
  std::filesystem::path folder;
  std::filesystem::path ca_bundle;    // the authority's certificate
  std::filesystem::path server_cert;  // the server's certificate
  std::filesystem::path server_key;   // the server's private key
};

// Made once per process on first use; the files live until the process ends.
const TestCertificates& test_certificates();

}  // namespace qlm::fakes
