/*
 * Builds a short certificate chain with OpenSSL, an authority and a server certificate it signs,
 * and leaves both as PEM files in a temporary folder. The steps run in the order they depend on
 * each other: the folder, the authority's key and self-signed certificate, the server's key and
 * certificate, then the files. A failed check throws with the name of the step. The outcome sits
 * in a function-local static, so callers share one chain, and the static's destructor removes the
 * folder.
 */
#include "fakes/test_certificates.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

namespace qlm::fakes {

namespace {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
  void operator()(X509* cert) const { X509_free(cert); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

// Throwing matters for the static in test_certificates: an exception leaves it uninitialised, so
// the next call starts again with a new folder.
void require(bool ok, const char* what) {
  if (!ok) {
    throw std::runtime_error(std::string("test certificates: ") + what);
  }
}

Key make_key() {
  // Wine's certificate chains cannot check ECDSA signatures; RSA ones they can: the Windows
  // build's fakes, and the fake network serving a Windows launcher under Wine, use RSA.
#ifdef _WIN32
  const bool rsa = true;
#else
  const char* asked = std::getenv("QLM_FAKE_RSA_CERTS");
  // Unset or empty keeps the P-256 key; a value of "0" also selects RSA, because only emptiness is
  // looked at.
  const bool rsa = asked != nullptr && *asked != '\0';
#endif
  Key key(rsa ? EVP_RSA_gen(2048) : EVP_EC_gen("P-256"));
  require(key != nullptr, "key generation");
  return key;
}

// The context names the issuer and the subject because some values are computed from them: "hash"
// from the subject's public key, "keyid:always" from the issuer's key identifier.
void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  require(extension != nullptr, "extension");
  X509_add_ext(cert, extension, -1);
  // X509_add_ext stores a copy, so this one is still owned here.
  X509_EXTENSION_free(extension);
}

// A null issuer makes a self-signed authority; otherwise the result is a server certificate signed
// with issuer_key.
Cert make_cert(EVP_PKEY* key, const char* common_name, long serial, X509* issuer, EVP_PKEY* issuer_key) {
  Cert cert(X509_new());
  require(cert != nullptr, "certificate");
  // The version field counts from zero, so 2 means X.509 v3, the version that carries extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7L * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name),
                             -1, -1, 0);
  X509* signer = issuer != nullptr ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  if (issuer == nullptr) {
    add_extension(cert.get(), cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    add_extension(cert.get(), cert.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    // The server certificate's authority key identifier is taken from this extension, so the
    // authority needs it.
    add_extension(cert.get(), cert.get(), NID_subject_key_identifier, "hash");
  } else {
    add_extension(cert.get(), issuer, NID_basic_constraints, "critical,CA:FALSE");
    add_extension(cert.get(), issuer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    add_extension(cert.get(), issuer, NID_ext_key_usage, "serverAuth");
    add_extension(cert.get(), issuer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    add_extension(cert.get(), issuer, NID_authority_key_identifier, "keyid:always");
  }
  // Signing comes last because the signature covers all the fields and extensions set above.
  // X509_sign returns the signature's length, or 0 on failure.
  require(X509_sign(cert.get(), issuer_key != nullptr ? issuer_key : key, EVP_sha256()) > 0, "signing");
  return cert;
}

// PEM text through a memory buffer, then into the file (std::filesystem paths on every system).
template <typename Write>
void write_pem(const std::filesystem::path& path, Write write, const char* what) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
  require(bio != nullptr && write(bio.get()), what);
  char* data = nullptr;
  // The data pointer belongs to the BIO, which must live until the bytes are written.
  const long size = BIO_get_mem_data(bio.get(), &data);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data, size);
  require(static_cast<bool>(out.flush()), what);
}

void write_cert(const std::filesystem::path& path, X509* cert) {
  write_pem(
      path, [&](BIO* bio) { return PEM_write_bio_X509(bio, cert) == 1; }, "write certificate");
}

void write_key(const std::filesystem::path& path, EVP_PKEY* key) {
  write_pem(
      path,
      [&](BIO* bio) {
        return PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
      },
      "write key");
}

TestCertificates make_certificates() {
  TestCertificates made;
  std::random_device random;
  bool created = false;
  // create_directory answers false for a name that already exists, so a folder left by another
  // process is not reused; another random number is tried, up to 16 times.
  for (int attempt = 0; attempt < 16 && !created; ++attempt) {
    made.folder = std::filesystem::temp_directory_path() / ("qlm-test-ca-" + std::to_string(random()));
    std::error_code ec;
    created = std::filesystem::create_directory(made.folder, ec);
  }
  require(created, "temporary folder");
  std::filesystem::permissions(made.folder, std::filesystem::perms::owner_all);
  made.ca_bundle = made.folder / "ca.pem";
  made.server_cert = made.folder / "server.pem";
  made.server_key = made.folder / "server-key.pem";

  Key ca_key = make_key();
  Cert ca = make_cert(ca_key.get(), "QUILLMOR test authority", 1, nullptr, nullptr);
  Key server_key = make_key();
  Cert server = make_cert(server_key.get(), "127.0.0.1", 2, ca.get(), ca_key.get());
  write_cert(made.ca_bundle, ca.get());
  write_cert(made.server_cert, server.get());
  write_key(made.server_key, server_key.get());
  return made;
}

}  // namespace

const TestCertificates& test_certificates() {
  // Removes the folder when the process ends.
  struct Owned {
    TestCertificates made = make_certificates();
    ~Owned() {
      std::error_code ignored;
      std::filesystem::remove_all(made.folder, ignored);
    }
  };
  static const Owned owned;
  return owned.made;
}

}  // namespace qlm::fakes
