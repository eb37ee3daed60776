// A fixture of the nodiscard check: a file's own alias, a qualified definition and a variable.
#include "store.hpp"

using Local = std::expected<int, int>;

Local local_step();

std::expected<Store, int> Store::open(const std::string& name) {
  std::expected<int, int> value = kept();
  if (!value || name.empty()) return std::unexpected(1);
  return Store{};
}
