// GTK and WebKitGTK keep process-lifetime allocations that the leak checker reports at exit; this
// binary checks the backend's behaviour, so leak reports are off here (the other checks stay on).
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
