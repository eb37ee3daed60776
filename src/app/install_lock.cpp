/*
 * Keeps a second launcher of the same executable from running beside the first. The lock's name
 * joins the filtered identifier with a digest of the executable's resolved path, so installs in
 * different folders do not block each other. When the lock is held, install_lock looks for other
 * processes with the launcher's file name: while there are some it retries the lock for a limited
 * time, then ends this start. If none is found or the list fails, the start goes on.
 */
#include "app/install_lock.hpp"

#include <openssl/evp.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>

#include "app/launcher_processes.hpp"
#include "app/log_writer.hpp"
#include "app/path_text.hpp"
#include "platform/final_path.hpp"
#include "platform/instance_channel.hpp"
#include "platform/install_hold.hpp"
#include "platform/process_facts.hpp"
#include "platform/runtime_folder.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::app {
namespace {

constexpr std::chrono::seconds kEndingLauncherWait{8};

// Other characters are dropped, not replaced: "my app_1.x" gives "myapp1.x".
std::string filtered_identifier(std::string_view identifier) {
  std::string out;
  for (char c : identifier) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.';
    if (keep) out.push_back(c);
  }
  return out;
}

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < size; ++i) {
    // High half first, so the byte 0xAF gives "af" and the 32-byte digest 64 characters.
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 15]);
  }
  return out;
}

std::string install_digest(const std::filesystem::path& executable) {
  // Every spelling of the same file names the same install.
  const auto final_path = platform::final_file_path(executable);
  // A path that cannot be resolved is used as it was given, and the digest then depends on its
  // spelling.
  std::string text = path_text(final_path ? *final_path : executable);
  for (char& c : text)
    if (c == '/') c = '\\';
  std::string lowered;
  // The root locale keeps the digest independent of the user's language; Turkish rules, for
  // example, would lower "I" to a dotless i.
  icu::UnicodeString::fromUTF8(text).toLower(icu::Locale::getRoot()).toUTF8String(lowered);
  return sha256_hex(lowered);
}

}  // namespace

std::string install_lock_file_name(std::string_view identifier, const std::filesystem::path& executable) {
  return filtered_identifier(identifier) + "-install-" + install_digest(executable);
}

std::string install_lock_name(std::string_view identifier, const std::filesystem::path& executable) {
  return "Local\\" + install_lock_file_name(identifier, executable);
}

LockOutcome take_install_lock(const std::filesystem::path& lock_file) {
  // The file's name is the lock name without its "Local\" namespace.
  switch (platform::take_install_hold("Local\\" + path_text(lock_file.filename()), lock_file)) {
    case platform::HoldOutcome::acquired:
      return LockOutcome::acquired;
    case platform::HoldOutcome::held:
      return LockOutcome::held;
    case platform::HoldOutcome::not_held:
      break;
  }
  return LockOutcome::not_held;
}

// The identifier is not used: the digest of the executable's path alone tells the installs apart.
std::string instance_channel_path(std::string_view /*identifier*/) {
  auto exe = platform::current_executable_path();
  auto folder = platform::runtime_folder();
  if (!exe || !folder) return {};
  // Unix socket paths are short (108 bytes): half of the install digest names it.
  return platform::instance_channel_address(*folder, "qlm-" + install_digest(*exe).substr(0, 32));
}

void install_lock(std::string_view identifier) {
  auto exe = platform::current_executable_path();
  // Without the executable's path or a runtime folder there is no lock file to name, so the start
  // goes on without a lock.
  if (!exe) return;
  auto folder = platform::runtime_folder();
  if (!folder) return;
  const auto lock_file = *folder / platform::utf8_path(install_lock_file_name(identifier, *exe));
  // Only held points to another launcher; not_held is a failure of the lock itself and must not
  // stop the start.
  if (take_install_lock(lock_file) != LockOutcome::held) return;

  const std::string file_name = path_text(exe->filename());
  auto others = platform::find_processes_by_file_name(file_name);
  // This process carries the same file name and would otherwise count as another launcher.
  if (others) std::erase(*others, static_cast<platform::ProcessId>(platform::current_process_id()));
  // A launcher that is ending has given its hand-over up but still holds the lock for a moment:
  // this start takes over once it is free.
  const auto give_up = std::chrono::steady_clock::now() + kEndingLauncherWait;
  // The process list is not read again in the loop: a launcher that ends meanwhile is noticed by
  // its lock coming free, at most about 80 tries in eight seconds.
  while (others && !others->empty() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (take_install_lock(lock_file) != LockOutcome::held) return;
  }
  if (others && !others->empty()) {
    append_launcher_log("another launcher of this install is already running; this start ends");
    // std::_Exit does not promise to flush C streams, so they are written out first.
    std::fflush(nullptr);
    // Nothing of this start is worth tearing down: end without running exit handlers.
    std::_Exit(0);
  }
  append_launcher_log(
      "the install lock is held but no other launcher of this install runs (or the list could not be read); "
      "this start goes on");
}

}  // namespace qlm::app
