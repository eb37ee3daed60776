// A stand-in for a game program of the launcher's tests. It reads its script from the file next
// to it named after itself plus ".script" (the launcher passes it no arguments or variables of
// the tests'), one "key=value" a line:
//   record=PATH      writes what it was started with (arguments, environment, folder, ids, open
//                    descriptors) as JSON to PATH, atomically, once it runs
//   print=TEXT       writes TEXT and a line feed to standard output ("\r" in TEXT is a carriage return)
//   child=1          forks a child that sleeps until it is killed; its id is in the record
//   escape=1         the same, but the child leaves for a session (and group) of its own: "escaped"
//   orphan=1         forks a child that forks a sleeping grandchild and ends: "orphan" is its id
//   read=NAME        adds the bytes of file NAME (relative to its working folder) to the record,
//                    as a starter reads its starter file
//   exit_code=N      the code it ends with (default 0)
//   wait_file=PATH   runs until PATH exists, then ends
//   sleep_ms=N       runs N ms, then ends
// Without wait_file or sleep_ms it ends at once.
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

std::string json_string(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out.append(buf);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out + "\"";
}

std::string json_list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + json_string(items[i]);
  return out + "]";
}

std::vector<std::string> open_descriptors() {
  std::vector<std::string> fds;
  DIR* d = ::opendir("/proc/self/fd");
  if (!d) return fds;
  const int own = ::dirfd(d);
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == ".." || name == std::to_string(own)) continue;
    fds.push_back(name);
  }
  ::closedir(d);
  return fds;
}

std::string self_path() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, static_cast<std::size_t>(n));
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> prints;
  std::string record, wait_file, read_name;
  bool spawn_child = false, spawn_escaped = false, spawn_orphan = false;
  int exit_code = 0;
  long sleep_ms = -1;
  std::ifstream script(self_path() + ".script");
  for (std::string line; std::getline(script, line);) {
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

  pid_t child = 0;
  if (spawn_child) {
    child = ::fork();
    if (child == 0) {
      for (;;) ::pause();
    }
  }
  pid_t escaped = 0;
  if (spawn_escaped) {
    escaped = ::fork();
    if (escaped == 0) {
      ::setsid();
      for (;;) ::pause();
    }
  }
  pid_t orphan = 0;
  if (spawn_orphan) {
    int link[2];
    if (::pipe(link) == 0) {
      const pid_t middle = ::fork();
      if (middle == 0) {
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
          for (;;) ::pause();
        }
        (void)!::write(link[1], &grandchild, sizeof grandchild);
        ::_exit(0);
      }
      ::close(link[1]);
      if (::read(link[0], &orphan, sizeof orphan) != static_cast<ssize_t>(sizeof orphan)) orphan = 0;
      ::close(link[0]);
      ::waitpid(middle, nullptr, 0);
    }
  }
  if (!record.empty()) {
    std::vector<std::string> args(argv, argv + argc), env;
    for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
    char cwd[4096] = {};
    if (!::getcwd(cwd, sizeof cwd)) cwd[0] = 0;
    std::ostringstream out;
    out << "{\"argv\":" << json_list(args) << ",\"env\":" << json_list(env) << ",\"cwd\":" << json_string(cwd)
        << ",\"exe\":" << json_string(self_path()) << ",\"pid\":" << ::getpid() << ",\"pgid\":" << ::getpgrp()
        << ",\"child\":" << child << ",\"escaped\":" << escaped << ",\"orphan\":" << orphan << ",\"fds\":" << json_list(open_descriptors());
    if (!read_name.empty()) {
      std::ifstream in(read_name, std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      out << ",\"read\":" << json_string(bytes.str());
    }
    out << "}";
    const std::string tmp = record + ".tmp";
    {
      std::ofstream f(tmp, std::ios::trunc);
      f << out.str();
    }
    std::rename(tmp.c_str(), record.c_str());
  }
  for (auto text : prints) {
    for (std::size_t at; (at = text.find("\\r")) != std::string::npos;) text.replace(at, 2, "\r");
    std::cout << text << "\n" << std::flush;
  }
  if (!wait_file.empty()) {
    while (::access(wait_file.c_str(), F_OK) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } else if (sleep_ms >= 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(sleep_ms));
  }
  return exit_code;
}
