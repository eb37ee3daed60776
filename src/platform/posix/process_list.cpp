#include "platform/process_list.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/ascii_case.hpp"

namespace qlm::platform {
namespace {

constexpr std::size_t kMaxCommandLine = 65'536;

std::string_view file_name_of(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::optional<std::string> read_small(const std::string& path, std::size_t cap) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string out;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    if (out.size() >= cap) {
      out.resize(cap);
      break;
    }
  }
  ::close(fd);
  return out;
}

std::optional<std::string> read_image_path(pid_t pid) {
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  std::string target(4096, '\0');
  const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return std::nullopt;
  target.resize(static_cast<std::size_t>(n));
  // A program file replaced or removed while it runs reads "PATH (deleted)". The suffix is the
  // kernel's unless a file of that very name is the running one.
  constexpr std::string_view kDeleted = " (deleted)";
  if (std::string_view(target).ends_with(kDeleted)) {
    struct stat running {
    }, named{};
    const bool named_is_running = ::stat(link.c_str(), &running) == 0 &&
                                  ::stat(target.c_str(), &named) == 0 && running.st_dev == named.st_dev &&
                                  running.st_ino == named.st_ino;
    if (!named_is_running) target.resize(target.size() - kDeleted.size());
  }
  return target;
}

// The state letter of /proc/PID/stat: after the last ")" of the command name.
bool has_ended(pid_t pid) {
  auto stat = read_small("/proc/" + std::to_string(pid) + "/stat", 1024);
  if (!stat) return true;
  const auto close = stat->rfind(')');
  if (close == std::string::npos || close + 2 >= stat->size()) return true;
  const char state = (*stat)[close + 2];
  return state == 'Z' || state == 'X';
}

std::optional<std::string> first_argument(pid_t pid) {
  auto raw = read_small("/proc/" + std::to_string(pid) + "/cmdline", kMaxCommandLine);
  if (!raw || raw->empty()) return std::nullopt;
  return std::string(raw->c_str());
}

}  // namespace

std::optional<std::string> read_process_command_line(pid_t pid) {
  auto raw = read_small("/proc/" + std::to_string(pid) + "/cmdline", kMaxCommandLine);
  if (!raw || raw->empty()) return std::nullopt;
  if (raw->back() == '\0') raw->pop_back();
  std::string line;
  std::size_t start = 0;
  while (start <= raw->size()) {
    const auto end = raw->find('\0', start);
    const std::string_view arg(raw->data() + start, (end == std::string::npos ? raw->size() : end) - start);
    if (!line.empty() || start > 0) line.push_back(' ');
    if (arg.find_first_of(" \t") != std::string_view::npos) {
      line.push_back('"');
      line.append(arg);
      line.push_back('"');
    } else {
      line.append(arg);
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return line;
}

[[nodiscard]] std::expected<std::vector<ListedProcess>, int> list_processes_named(
    std::string_view file_name) {
  DIR* proc = ::opendir("/proc");
  if (!proc) return std::unexpected(errno);
  std::vector<ListedProcess> found;
  while (const dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    const long value = std::strtol(entry->d_name, &end, 10);
    if (!end || *end != '\0' || value <= 0) continue;
    const auto pid = static_cast<pid_t>(value);
    auto image = read_image_path(pid);
    std::optional<std::string> name_source = image;
    if (!name_source) name_source = first_argument(pid);
    if (!name_source || !ascii_iequals(file_name_of(*name_source), file_name)) continue;
    if (has_ended(pid)) continue;
    found.push_back({pid, std::move(image), read_process_command_line(pid)});
  }
  ::closedir(proc);
  return found;
}

}  // namespace qlm::platform
