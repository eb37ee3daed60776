#pragma once
// The feed's result type: a value or a one-byte failure code.
//
// With a standard library that has std::expected this is exactly std::expected<T, FeedCode>. The
// fuzz targets are built with clang 14, whose libstdc++ <expected> is unusable, so there a small
// stand-in with the same members is used instead; nothing outside those builds sees it.

#include <cstdint>
#include <utility>
#include <version>

#if defined(__cpp_lib_expected)
#include <expected>
#else
#include <optional>
#endif

namespace qlm::feed {

// One byte per outcome: 255 success, 0 to 7 key table build failures, 10 to 77 named failures.
using FeedCode = std::uint8_t;

#if defined(__cpp_lib_expected)

template <class T>
using Result = std::expected<T, FeedCode>;

inline std::unexpected<FeedCode> fail(FeedCode code) { return std::unexpected<FeedCode>(code); }

#else

struct Failure {
  FeedCode code;
};

inline Failure fail(FeedCode code) { return Failure{code}; }

template <class T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit like std::expected
  Result(Failure f) : code_(f.code) {}           // NOLINT
  bool has_value() const { return value_.has_value(); }
  explicit operator bool() const { return has_value(); }
  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }
  T&& operator*() && { return std::move(*value_); }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  T& value() & { return *value_; }
  const T& value() const& { return *value_; }
  FeedCode error() const { return code_; }

 private:
  std::optional<T> value_;
  FeedCode code_ = 255;
};

#endif

}  // namespace qlm::feed
