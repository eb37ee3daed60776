// Code with a fault of each kind, for the error-code check's own case.
#include <string>

namespace fixture {

// Answers CORE_FIXTURE_ONLY_IN_A_COMMENT: a comment answers nothing.
std::string answer() { return "CORE_FIXTURE_ANSWERED"; }
std::string logged() { return "retrying: CORE_FIXTURE_IN_A_LOG_LINE"; }
std::string twice() { return "CORE_FIXTURE_TWICE"; }
std::string now_answered() { return "CORE_FIXTURE_NOW_ANSWERED"; }
std::string declared_and_answered() { return "CORE_FIXTURE_DECLARED"; }
std::string unlisted() { return "CORE_FIXTURE_UNLISTED {\"name\":\"x\"}"; }
bool prefix(const std::string& code) { return code.starts_with("CORE_"); }

struct Decl {
  Decl&& fails(std::initializer_list<const char*>) && { return static_cast<Decl&&>(*this); }
};
Decl declared() { return Decl{}.fails({"CORE_FIXTURE_DECLARED", "CORE_FIXTURE_UNDECLARED"}); }
// A declaration answers nothing: a code only declared is answered by no code.
Decl declared_only() {
  return Decl{}.fails({"CORE_FIXTURE_ONLY_DECLARED", "CORE_FIXTURE_UNANSWERED_BUT_DECLARED"});
}

}  // namespace fixture
