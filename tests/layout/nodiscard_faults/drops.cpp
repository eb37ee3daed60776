// A fixture of the nodiscard check: calls that drop a failure, which compile until the
// declarations carry [[nodiscard]]. (g++ 12 says nothing of a call through a virtual function.)
#include "store.hpp"

void drop_failures() {
  parse_count("3");
  maybe_count();
  Store::open("name");
}
