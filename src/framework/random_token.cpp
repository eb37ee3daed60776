#include "framework/random_token.hpp"

#include <sodium.h>

#include <stdexcept>

namespace qlm::fw {

std::string random_token_hex() {
  if (sodium_init() < 0) throw std::runtime_error("the secure random source is unavailable");
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  char hex[65];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  sodium_memzero(bytes, sizeof bytes);
  return std::string(hex, 64);
}

bool constant_time_equal(const std::string& a, const std::string& b) {
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace qlm::fw
