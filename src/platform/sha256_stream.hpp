#pragma once
// Incremental SHA-256 on OpenSSL (which uses the CPU's SHA instructions where present).
#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace qlm::platform {

class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(Sha256Stream&&) noexcept;
  Sha256Stream& operator=(Sha256Stream&&) noexcept;

  void update(std::span<const std::uint8_t> bytes);
  // The digest of everything given so far; the stream then starts over.
  std::array<std::uint8_t, 32> finish();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

}  // namespace qlm::platform
