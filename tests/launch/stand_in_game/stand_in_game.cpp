// A stand-in for a game program of the launcher's tests. It reads its script from the file next
// to it named after itself plus ".script" (the launcher passes it no arguments or variables of
// the tests'), one "key=value" a line:
//   record=PATH      writes what it was started with (arguments, environment, folder, ids; on
//                    POSIX its group and open descriptors) as JSON to PATH, atomically, once it runs
//   print=TEXT       writes TEXT and a line feed to standard output ("\r" in TEXT is a carriage return)
//   child=1          starts a child that sleeps until it is killed; its id is in the record
//   escape=1         the same, but the child tries to leave: for a session (and group) of its own
//                    on POSIX, out of its job on Windows: "escaped"
//   orphan=1         starts a child that starts a sleeping grandchild and ends: "orphan" is its id
//   read=NAME        adds the bytes of file NAME (relative to its working folder) to the record,
//                    as a starter reads its starter file
//   exit_code=N      the code it ends with (default 0)
//   wait_file=PATH   runs until PATH exists, then ends
//   sleep_ms=N       runs N ms, then ends
// Without wait_file or sleep_ms it ends at once. A copy with no script beside it (an update
// package started from where the launcher wrote it) reads the script named by STAND_IN_SCRIPT.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "children.hpp"
#include "json_text.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  if (stand_in::run_as_own_child({args.begin() + (args.empty() ? 0 : 1), args.end()})) return 0;
  stand_in::binary_output();
  std::vector<std::string> prints;
  std::string record, wait_file, read_name;
  bool spawn_child = false, spawn_escaped = false, spawn_orphan = false;
  int exit_code = 0;
  long sleep_ms = -1;
  std::ifstream script(stand_in::self_path() + ".script");
  if (!script) {
    if (const char* named = std::getenv("STAND_IN_SCRIPT")) script.open(named);
  }
  for (std::string line; std::getline(script, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "record") record = value;
    if (key == "print") prints.push_back(value);
    if (key == "child") spawn_child = value == "1";
    if (key == "escape") spawn_escaped = value == "1";
    if (key == "orphan") spawn_orphan = value == "1";
    if (key == "exit_code") exit_code = std::atoi(value.c_str());
    if (key == "wait_file") wait_file = value;
    if (key == "sleep_ms") sleep_ms = std::atol(value.c_str());
    if (key == "read") read_name = value;
  }
  script.close();

  const long long child = spawn_child ? stand_in::spawn_sleeper(false) : 0;
  const long long escaped = spawn_escaped ? stand_in::spawn_sleeper(true) : 0;
  const long long orphan = spawn_orphan ? stand_in::spawn_orphan() : 0;
  if (!record.empty()) {
    std::error_code ec;
    const std::string cwd = std::filesystem::current_path(ec).string();
    std::ostringstream out;
    out << "{\"argv\":" << stand_in::json_list(args)
        << ",\"env\":" << stand_in::json_list(stand_in::environment())
        << ",\"cwd\":" << stand_in::json_string(cwd)
        << ",\"exe\":" << stand_in::json_string(stand_in::self_path()) << ",\"pid\":" << stand_in::own_pid()
        << ",\"child\":" << child << ",\"escaped\":" << escaped << ",\"orphan\":" << orphan
        << stand_in::system_facts();
    if (!read_name.empty()) {
      std::ifstream in(read_name, std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      out << ",\"read\":" << stand_in::json_string(bytes.str());
    }
    out << "}";
    const std::string tmp = record + ".tmp";
    {
      std::ofstream f(tmp, std::ios::trunc | std::ios::binary);
      f << out.str();
    }
    std::filesystem::rename(tmp, record, ec);
  }
  for (auto text : prints) {
    for (std::size_t at; (at = text.find("\\r")) != std::string::npos;) text.replace(at, 2, "\r");
    std::cout << text << "\n" << std::flush;
  }
  if (!wait_file.empty()) {
    while (!std::filesystem::exists(wait_file)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } else if (sleep_ms >= 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(sleep_ms));
  }
  return exit_code;
}
