// The child process of the crash trials: applies or recovers, to be killed at a random moment.
#include "crash_trial.hpp"

int main(int argc, char** argv) { return qlm::overlay::fixture::crash_child_main(argc, argv); }
