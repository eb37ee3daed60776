// A fixture of the wait check: threads that meet at a std::latch.
#include <latch>

void meet(std::latch& all) { all.arrive_and_wait(); }
