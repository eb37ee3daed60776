#include "main/run.hpp"

int main(int argc, char** argv) { return qlm::main::run(argc, argv); }
