/*
 * Finds, fetches and starts an update. `build` reads the endpoints, key and installer from the
 * context, `check` asks the endpoints in order for a newer version, `download` fetches its package
 * and verifies the signature, and `install` writes those bytes to a private folder and starts the
 * installer. The `AvailableUpdate` from `check` is handed on to the two later steps, and the bytes
 * from `download` go to `install`, which does not verify them again. On Windows the package is
 * itself the installer and is left running; elsewhere a configured installer receives the
 * package's path and is waited for.
 */
#include "framework/plugins/updater.hpp"

#include <charconv>
#include <cstring>
#include <filesystem>
#include <random>

#include "platform/child_environment.hpp"
#include "platform/child_process.hpp"
#include "platform/plain_file.hpp"
#include "platform/process_facts.hpp"
#include "platform/utf8_path.hpp"
#include "platform/http/http_client.hpp"
#include "platform/minisign.hpp"
#include "platform/settings/service_settings.hpp"
#include "platform/unique_fd.hpp"
#include "platform/json_read.hpp"

namespace qlm::fw {
namespace {

namespace fs = std::filesystem;
using Failure = std::unexpected<std::string>;

// Used when the caller of `check` names no timeout; a download has 30 minutes instead.
constexpr std::chrono::milliseconds kCheckTimeout{30'000};
constexpr std::chrono::milliseconds kDownloadTimeout{1'800'000};
#ifndef _WIN32
constexpr std::chrono::minutes kInstallerLimit{10};  // the stand-in installer is waited for
#endif
// An endpoint's answer is a small JSON object, so it gets 256 KiB, against 512 MiB for a package,
// which is held in memory whole.
constexpr std::size_t kCheckBodyLimit = 256 * 1024;
constexpr std::size_t kPackageLimit = 512ull * 1024 * 1024;

// Cuts the version at the first "-" or "+" and reads the rest as numbers between dots:
// "1.12.3-rc1" gives 1, 12, 3. A part that is empty, not wholly digits or too large for 64 bits
// counts as 0, so "1.x.3" gives 1, 0, 3, and an empty text gives a single 0.
std::vector<std::uint64_t> version_parts(std::string_view v) {
  v = v.substr(0, v.find_first_of("-+"));
  std::vector<std::uint64_t> parts;
  while (true) {
    const auto dot = v.find('.');
    const auto part = v.substr(0, dot);
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
    parts.push_back(ec == std::errc() && end == part.data() + part.size() && !part.empty() ? n : 0);
    if (dot == std::string_view::npos) break;
    v.remove_prefix(dot + 1);
  }
  return parts;
}

[[nodiscard]] std::expected<std::shared_ptr<platform::HttpClient>, std::string> client(
    std::chrono::milliseconds total) {
  platform::HttpClientOptions options;
  options.user_agent = "QUILLMOR-Updater";
  // The read limit equals the total one, so a slow server is not cut off before the whole time is
  // used.
  options.read_timeout = total;
  options.total_timeout = total;
  options.ca_bundle = platform::service_settings().ca_bundle;
  auto built = platform::HttpClient::create(std::move(options));
  if (!built) return Failure(built.error().message);
  return std::move(*built);
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  // The search goes on behind the inserted text, so a replacement that contains `from` is not
  // replaced again without end.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// An absent member and one that is not a string read alike, as nothing.
std::optional<std::string> text_member(const Json& j, const char* key) {
  if (auto it = j.find(key); it != j.end() && it->is_string()) return it->get<std::string>();
  return std::nullopt;
}

// Versions name a file and reach the interface: letters, digits, "+", "-" and ".", at most 64.
bool plain_version(std::string_view v) {
  return !v.empty() && v.size() <= 64 && std::all_of(v.begin(), v.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
  });
}

}  // namespace

// Returns -1, 0 or 1 by number, not by text: "1.10" is above "1.9.3". The shorter list is filled
// with zeros, so "1.2" equals "1.2.0", and tags do not count, so "1.4.0-rc1" equals "1.4.0".
int compare_versions(std::string_view a, std::string_view b) {
  auto x = version_parts(a), y = version_parts(b);
  const std::size_t n = std::max(x.size(), y.size());
  x.resize(n, 0);
  y.resize(n, 0);
  for (std::size_t i = 0; i < n; ++i)
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  return 0;
}

// Settings are checked here, before any network call: at least one endpoint and a key that parses
// are required. A missing installer is let through, because checking and downloading work without
// one; `install` refuses it where it is needed.
std::expected<Updater, std::string> Updater::build(const AppContext& context,
                                                   std::vector<std::string> installer_args) {
  Updater u;
  const Json& config = context.updater;
  if (auto it = config.find("endpoints"); it != config.end() && it->is_array())
    for (const auto& e : *it)
      if (e.is_string()) u.endpoints_.push_back(e.get<std::string>());
  if (u.endpoints_.empty()) return Failure("the updater has no endpoint");
  u.pubkey_ = text_member(config, "pubkey").value_or("");
  if (!platform::parse_minisign_public_key(u.pubkey_))
    return Failure("the updater's public key is not a minisign key");
  if (auto linux_part = config.find("linux"); linux_part != config.end() && linux_part->is_object())
    u.installer_ = text_member(*linux_part, "installer").value_or("");
  // The command line quotes arguments without escaping, so a double quote inside one would end it
  // early.
  for (const auto& arg : installer_args)
    if (arg.find('"') != std::string::npos) return Failure("an installer argument holds a double quote");
  u.installer_args_ = std::move(installer_args);
  u.current_version_ = context.package.version;
  return u;
}

// Holds an update, nothing when there is none to offer, or an error. A failed request or an
// unexpected status moves on to the next endpoint, and the last such failure is reported if none
// is left. A 200 answer settles the matter, even when it is malformed.
std::expected<std::optional<AvailableUpdate>, std::string> Updater::check(
    std::optional<std::chrono::milliseconds> timeout) const {
  auto http = client(timeout.value_or(kCheckTimeout));
  if (!http) return Failure(http.error());
  std::string last_error = "no endpoint answered";
  for (const auto& endpoint : endpoints_) {
    platform::HttpRequest request;
    request.url = replace_all(
        replace_all(replace_all(endpoint, "{{target}}", kUpdaterTarget), "{{arch}}", kUpdaterArch),
        "{{current_version}}", current_version_);
    request.headers.push_back({"Accept", "application/json"});
    request.body_limit = kCheckBodyLimit;
    auto reply = (*http)->send(request);
    if (!reply) {
      last_error = reply.error().message;
      continue;
    }
    // Either status means no update and ends the search; later endpoints are not asked.
    if (reply->status == 204 || reply->status == 404) return std::nullopt;
    if (reply->status != 200) {
      last_error = "the update endpoint answered " + std::to_string(reply->status);
      continue;
    }
    const auto body = platform::read_ordered_json(reply->body).value_or(Json());
    if (!body.is_object()) return Failure("the update endpoint's answer is not JSON");
    AvailableUpdate update;
    update.version = text_member(body, "version").value_or("");
    // Drops one leading "v", so "v1.4.0" is compared and shown as "1.4.0"; left in place, the
    // first part would read as 0.
    if (update.version.starts_with('v')) update.version.erase(0, 1);
    update.url = text_member(body, "url").value_or("");
    update.signature = text_member(body, "signature").value_or("");
    update.date = text_member(body, "pub_date");
    update.body = text_member(body, "notes");
    update.current_version = current_version_;
    if (!plain_version(update.version) || update.url.empty() || update.signature.empty())
      return Failure("the update endpoint's answer lacks a version, an address or a signature");
    // The same version or an older one is not offered, so an endpoint cannot lead to a downgrade
    // through this path.
    if (compare_versions(update.version, current_version_) <= 0) return std::nullopt;
    return update;
  }
  return Failure(last_error);
}

// The key is parsed again because only its text is kept, and before the request, so a bad key
// costs no download.
std::expected<std::vector<std::uint8_t>, std::string> Updater::download(const AvailableUpdate& update) const {
  auto key = platform::parse_minisign_public_key(pubkey_);
  if (!key) return Failure(key.error());
  auto http = client(kDownloadTimeout);
  if (!http) return Failure(http.error());
  platform::HttpRequest request;
  request.url = update.url;
  request.body_limit = kPackageLimit;
  auto reply = (*http)->send(request);
  if (!reply) return Failure("the package download failed: " + reply.error().message);
  if (reply->status != 200) return Failure("the package download answered " + std::to_string(reply->status));
  std::vector<std::uint8_t> package(reply->body.begin(), reply->body.end());
  // Must stay ahead of the return: `install` relies on its caller passing only bytes that got
  // through here.
  if (auto verified = platform::verify_minisign(*key, update.signature, package); !verified)
    return Failure("the package's signature was refused: " + verified.error());
  return package;
}

std::expected<InstallStep, std::string> Updater::install(const AvailableUpdate& update,
                                                         std::span<const std::uint8_t> package) const {
#ifndef _WIN32
  if (installer_.empty()) return Failure("no installer is set for this system");
#endif
  // Checked again because the version becomes part of a file name and `update` is a plain value
  // any caller can fill. Without slashes in it, the file stays inside the folder.
  if (!plain_version(update.version)) return Failure("the update's version cannot name its package");
  // The package waits in a folder of this user's own, readable by nobody else.
  std::random_device random;
  const fs::path folder = fs::temp_directory_path() /
                          platform::utf8_path("qlm-update-" + std::to_string(platform::current_process_id()) +
                                              "-" + std::to_string(random()));
  if (auto made = platform::create_private_folder(folder); !made)
    return Failure("the package folder: " + made.error().message());
  // Set up only once the folder was made, so a failed creation removes nothing. From here on every
  // return deletes the folder with the package, unless `keep` is set.
  struct Cleanup {
    fs::path folder;
    bool keep = false;
    ~Cleanup() {
      if (keep) return;
      std::error_code ec;
      fs::remove_all(folder, ec);
    }
  } cleanup{folder};
#ifdef _WIN32
  const char* suffix = ".exe";
#else
  const char* suffix = ".pkg";
#endif
  const fs::path file = folder / platform::utf8_path("quillmor-launcher-" + update.version + suffix);
  const std::string_view bytes(reinterpret_cast<const char*>(package.data()), package.size());
  if (auto written = platform::write_new_private_file(file, bytes); !written)
    return Failure("the package file: " + written.error().message());
#ifdef _WIN32
  // The verified bytes just written are the installer: it is started from the file held open.
  auto program = platform::open_program_file(file, platform::LastLink::refuse);
  if (!program) return Failure("the installer: " + program.error().message());
  auto line = package_installer_command_line(platform::path_utf8(file), installer_args_);
  if (!line) return Failure("an installer argument holds a double quote");
#else
  // The configured installer may be a link and is followed, unlike the Windows package, which was
  // just written here and must be a file itself.
  auto program = platform::open_program_file(platform::utf8_path(installer_), platform::LastLink::follow);
  if (!program) return Failure("the installer: " + program.error().message());
  auto line = installer_command_line(installer_, platform::path_utf8(file), installer_args_);
  if (!line) return Failure("the installer's path holds a double quote");
#endif
  platform::StartRequest start;
  // The process is started from the file already opened above; the path in the command line is
  // what the program sees as its arguments.
  start.executable_fd = program->get();
  start.command_line = std::move(*line);
  start.environment = platform::child_environment(platform::launcher_environment());
  // The installer may start the new launcher: it must outlive this one.
  start.ends_with_launcher = false;
  auto child = platform::start_suspended(start);
  if (!child)
    return Failure("the installer could not be started (" + std::to_string(child.error().error) + ")");
  // A child that cannot be resumed would stay suspended, so it is ended and waited for before the
  // error goes back.
  if (auto resumed = child->process.resume(); !resumed) {
    (void)child->process.terminate(1);
    (void)child->process.wait();
    return Failure("the installer could not be run (" + std::to_string(resumed.error().error) + ")");
  }
#ifdef _WIN32
  // It replaces this launcher and starts the new one: its folder stays, and nothing waits for it.
  cleanup.keep = true;
  return InstallStep::handed_over;
#else
  // The wait keeps the package in place while the installer reads it, since returning deletes the
  // folder. After ten minutes the child is ended and waited for first, then the folder goes.
  auto code = child->process.wait_for(kInstallerLimit);
  if (!code) {
    (void)child->process.terminate(1);
    (void)child->process.wait();
    return Failure("the installer did not end in time");
  }
  if (*code != 0) return Failure("the installer ended with code " + std::to_string(*code));
  return InstallStep::returned;
#endif
}

namespace {

// Appends each argument quoted, then the one "/D=…" unquoted and last; false on a double quote
// or a second "/D=".
bool append_installer_args(std::string& line, const std::vector<std::string>& args) {
  // Holds the "/D=" argument back until the others are written: "/D=C:\My Games" followed by "/X"
  // appends "/X" in quotes, then /D=C:\My Games bare. On false the line may be half filled, and
  // both callers drop it.
  std::optional<std::string> folder;
  for (const auto& arg : args) {
    if (arg.find('"') != std::string::npos) return false;
    if (arg.starts_with("/D=")) {
      if (folder) return false;
      folder = arg;
      continue;
    }
    line += " \"" + arg + "\"";
  }
  if (folder) line += " " + *folder;
  return true;
}

}  // namespace

// Builds the installer, the package and then the arguments, each in quotes: /opt/setup with
// /tmp/a.pkg and -q gives "/opt/setup" "/tmp/a.pkg" "-q". Gives nothing when a path holds a double
// quote or the arguments are refused.
std::optional<std::string> installer_command_line(std::string_view installer, std::string_view package,
                                                  const std::vector<std::string>& args) {
  if (installer.find('"') != std::string_view::npos || package.find('"') != std::string_view::npos)
    return std::nullopt;
  std::string line = "\"" + std::string(installer) + "\" \"" + std::string(package) + "\"";
  if (!append_installer_args(line, args)) return std::nullopt;
  return line;
}

// Here the package is the program, so it comes first; the quiet switch goes before the caller's
// arguments, which leaves a "/D=" at the very end.
std::optional<std::string> package_installer_command_line(std::string_view package,
                                                          const std::vector<std::string>& args) {
  if (package.find('"') != std::string_view::npos) return std::nullopt;
  std::string line = "\"" + std::string(package) + "\" " + std::string(kQuietInstallerSwitch);
  if (!append_installer_args(line, args)) return std::nullopt;
  return line;
}

// The page's view of an update: address and signature are left out, and a missing date or text is
// sent as null so that the keys are present either way.
Json available_update_json(const AvailableUpdate& update) {
  Json j = Json::object();
  j["version"] = update.version;
  j["currentVersion"] = update.current_version;
  j["date"] = update.date ? Json(*update.date) : Json(nullptr);
  j["body"] = update.body ? Json(*update.body) : Json(nullptr);
  return j;
}

}  // namespace qlm::fw
