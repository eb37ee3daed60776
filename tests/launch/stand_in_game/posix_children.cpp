// The stand-in game's children on POSIX: forked, so they need no program of their own.
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "children.hpp"
#include "json_text.hpp"

extern char** environ;

namespace stand_in {

namespace {

std::vector<std::string> open_descriptors() {
  std::vector<std::string> fds;
  DIR* d = ::opendir("/proc/self/fd");
  if (!d) return fds;
  // The listing shows the descriptor that reads it, which is not one the program was given.
  const int own = ::dirfd(d);
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == ".." || name == std::to_string(own)) continue;
    fds.push_back(name);
  }
  ::closedir(d);
  return fds;
}

[[noreturn]] void sleep_forever() {
  for (;;) ::pause();
}

}  // namespace

std::string self_path() {
  char buf[4096];
  // readlink adds no terminating NUL, so the string is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, static_cast<std::size_t>(n));
}

std::vector<std::string> environment() {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  return env;
}

long long own_pid() { return ::getpid(); }

void binary_output() {}

std::string system_facts() {
  return ",\"pgid\":" + std::to_string(::getpgrp()) + ",\"fds\":" + json_list(open_descriptors());
}

// The child never returns from here; the parent gets its id and does not wait for it.
long long spawn_sleeper(bool own_session) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (own_session) ::setsid();
    sleep_forever();
  }
  return child > 0 ? child : 0;
}

// The middle process ends at once and is reaped here, which leaves the grandchild without its
// parent. Its id comes back through the pipe, as fork tells it to the middle process alone.
long long spawn_orphan() {
  int link[2];
  if (::pipe(link) != 0) return 0;
  pid_t orphan = 0;
  const pid_t middle = ::fork();
  if (middle == 0) {
    const pid_t grandchild = ::fork();
    if (grandchild == 0) sleep_forever();
    (void)!::write(link[1], &grandchild, sizeof grandchild);
    ::_exit(0);
  }
  ::close(link[1]);
  // With the write end closed above, a failed fork of the middle process gives end of file here,
  // not a hang, and so the id 0.
  if (::read(link[0], &orphan, sizeof orphan) != static_cast<ssize_t>(sizeof orphan)) orphan = 0;
  ::close(link[0]);
  ::waitpid(middle, nullptr, 0);
  return orphan;
}

bool run_as_own_child(const std::vector<std::string>&) { return false; }

}  // namespace stand_in
