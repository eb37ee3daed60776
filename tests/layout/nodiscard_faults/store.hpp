// A fixture of the nodiscard check: declarations that return std::expected without [[nodiscard]]
// (named by the check) beside ones it leaves alone.
#pragma once
#include <expected>
#include <string>
#include <string_view>

#include "results.hpp"

std::expected<int, std::string> parse_count(std::string_view text);
Loaded load_file(const std::string& name);
Maybe<int> maybe_count();
template <class T>
std::expected<T, int> first_of(const T& value);
auto later(int delay) -> std::expected<int, int>;

[[nodiscard]] std::expected<int, int> kept();

class Store {
 public:
  static std::expected<Store, int> open(const std::string& name);
  virtual Loaded read(std::string_view key) const;
  virtual ~Store() = default;
  friend std::expected<Store, int> open_store(int flags);
};

std::expected<Store, int> open_store(int flags);
