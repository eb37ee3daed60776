#pragma once
#include <string>

namespace qlm::fw {
// 32 bytes from the secure random source, as 64 lowercase hexadecimal digits.
std::string random_token_hex();
// Compares two texts in time independent of where they differ.
bool constant_time_equal(const std::string& a, const std::string& b);
}  // namespace qlm::fw
