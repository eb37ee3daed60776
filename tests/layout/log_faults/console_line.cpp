// A fixture of the log check: a subsystem's line that goes to standard error.
#include <iostream>

void refused(const char* code) { std::cerr << "Play refused (" << code << ")\n"; }
