// Run once in a new Wine prefix before its test programs start in parallel: the prefix's first
// certificate check imports the system's root certificates into its registry, and every other
// program's first check waits for that one. Made on a loaded machine by one of the test programs,
// it held the first requests of all the others past their time limits.
#include "support/system_roots.hpp"

int main() {
  qlm::test::settle_system_roots();
  return 0;
}
