#include "platform/sha256_stream.hpp"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <new>
#include <utility>

namespace qlm::platform {

namespace {

// One provider for the process; BCrypt's providers may be shared between threads.
BCRYPT_ALG_HANDLE sha256_provider() {
  static const BCRYPT_ALG_HANDLE provider = [] {
    BCRYPT_ALG_HANDLE opened = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&opened, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
      return BCRYPT_ALG_HANDLE{};
    return opened;
  }();
  return provider;
}

}  // namespace

struct Sha256Stream::Context {
  BCRYPT_HASH_HANDLE hash = nullptr;
  ~Context() { close(); }
  void close() {
    if (hash != nullptr) BCryptDestroyHash(std::exchange(hash, nullptr));
  }
  void start() {
    // Only an allocation failure makes these fail; a digest that cannot be computed must not
    // come out as some other value.
    BCRYPT_ALG_HANDLE provider = sha256_provider();
    if (provider == nullptr ||
        !BCRYPT_SUCCESS(BCryptCreateHash(provider, &hash, nullptr, 0, nullptr, 0, 0))) {
      throw std::bad_alloc();
    }
  }
};

Sha256Stream::Sha256Stream() : context_(std::make_unique<Context>()) { context_->start(); }
Sha256Stream::~Sha256Stream() = default;
Sha256Stream::Sha256Stream(Sha256Stream&&) noexcept = default;
Sha256Stream& Sha256Stream::operator=(Sha256Stream&&) noexcept = default;

void Sha256Stream::update(std::span<const std::uint8_t> bytes) {
  // BCrypt takes at most 4 GiB a call.
  while (!bytes.empty()) {
    const auto piece = bytes.first(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!BCRYPT_SUCCESS(BCryptHashData(context_->hash, const_cast<PUCHAR>(piece.data()),
                                       static_cast<ULONG>(piece.size()), 0))) {
      throw std::bad_alloc();
    }
    bytes = bytes.subspan(piece.size());
  }
}

std::array<std::uint8_t, 32> Sha256Stream::finish() {
  std::array<std::uint8_t, 32> out{};
  if (!BCRYPT_SUCCESS(BCryptFinishHash(context_->hash, out.data(), static_cast<ULONG>(out.size()), 0))) {
    throw std::bad_alloc();
  }
  // A finished hash object takes no more data: the stream starts over on a new one.
  context_->close();
  context_->start();
  return out;
}

}  // namespace qlm::platform
