#pragma once
// What the stand-in game needs of its system: who it is, what it was given, and the children it
// leaves behind (stand_in_game.cpp says what each is for).
#include <string>
#include <vector>

namespace stand_in {

// The path of the running program file.
std::string self_path();
// "NAME=VALUE", as the program received them.
std::vector<std::string> environment();
long long own_pid();
// Standard output passes its bytes as written (Windows would make each line feed a CR LF).
void binary_output();
// The system's extra facts of the record, as JSON members (",\"key\":value..."); the open
// descriptors and process group on POSIX, the whole command line on Windows.
std::string system_facts();

// A child that runs until it is killed; `own_session`: one that leaves its parent's session and
// group (POSIX) or asks to leave its job and console group (Windows). Its id, or 0.
long long spawn_sleeper(bool own_session);
// A child that starts a sleeping grandchild and ends: the grandchild's id, or 0.
long long spawn_orphan();

// Runs the forms the stand-in starts of itself (`args` without the program); true when it was one
// of them (they never return).
bool run_as_own_child(const std::vector<std::string>& args);

}  // namespace stand_in
