// A list of error codes with a fault of each kind, for the error-code check's own case.
namespace fixture {

// Rows fill the fields by position, and all three are plain strings, so swapped values would still
// compile.
struct ErrorCodeDecl {
  const char* code;
  const char* area;
  const char* meaning;
};

// CORE_FIXTURE_UNLISTED and CORE_FIXTURE_UNDECLARED, used in fixture_commands.cpp, must stay out
// of both tables to remain unknown codes.
constexpr ErrorCodeDecl kAnswered[] = {
    {"CORE_FIXTURE_ANSWERED", "fixture", "Answered by a code: in order."},
    {"CORE_FIXTURE_DECLARED", "fixture", "Declared and answered: in order."},
    {"CORE_FIXTURE_IN_A_LOG_LINE", "fixture", "Answered inside a longer text: in order."},
    {"CORE_FIXTURE_ONLY_DECLARED", "fixture", "Declared by a command only: no code answers it."},
    {"CORE_FIXTURE_ONLY_IN_A_COMMENT", "fixture", "Named by a comment only: no code answers it."},
    {"CORE_FIXTURE_TWICE", "fixture", "Listed twice."},
    {"CORE_FIXTURE_TWICE", "fixture", "Listed twice."},
};

// These rows rely on fixture_commands.cpp: now_answered() returns the last code, while
// declared_only() merely passes the middle one to fails().
constexpr ErrorCodeDecl kUnanswered[] = {
    {"CORE_FIXTURE_TOLD_ONLY", "fixture", "Answered by no code: in order."},
    {"CORE_FIXTURE_UNANSWERED_BUT_DECLARED", "fixture", "Answered by no code, but a command declares it."},
    {"CORE_FIXTURE_NOW_ANSWERED", "fixture", "Listed as answered by no code, but a code answers it."},
};

}  // namespace fixture
