#pragma once
// Whether the launcher may use a folder (and named files in it) as it stands: only the user who
// runs the launcher, or root, may own or change it. This is the Linux form of the check: the
// owner, the group and other write bits and, where the file system keeps them, the entries of
// the POSIX access lists (the folder's default list included, since it decides who may write
// what is created in it). Principals are named "user:UID", "group:GID" and "everyone".
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix_acl.hpp"

namespace qlm::platform {

enum class TrustState : std::uint8_t {
  access_denied = 0,    // the entry cannot even be looked at
  failure = 1,          // missing, or its owner or lists cannot be read
  not_plain = 2,        // a link, a special file, or a file where a folder is expected (or the reverse)
  untrusted_owner = 3,  // owned by somebody other than the user or root
  foreign_writer = 4,   // somebody other than the user or root may write it
  empty_list = 5,       // kept for the other platform's empty access list; never answered here
  trusted = 255,
};

inline constexpr std::string_view kEveryone = "everyone";
std::string user_principal(std::uint32_t uid);
std::string group_principal(std::uint32_t gid);

// The current user ("user:EUID") or root.
bool is_trusted_principal(std::string_view principal);

// The owner and lists of one entry as read from its open descriptor.
struct ObjectSecurity {
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  mode_t mode = 0;
  std::optional<std::vector<AclEntry>> access;
  std::optional<std::vector<AclEntry>> folder_default;  // folders only
};

// From an open descriptor (O_PATH descriptors too); none when the lists cannot be read.
std::optional<ObjectSecurity> read_object_security(int fd);

// The principals other than the user and root that may write the entry, each once, in the order
// of its lists: the owning group, named users and groups (through the mask), everyone.
std::vector<std::string> foreign_writers(const ObjectSecurity& security);

// The rule on an already read entry: untrusted_owner, foreign_writer or trusted.
TrustState security_trust_state(const ObjectSecurity& security);

// The check of one entry, links never followed.
TrustState folder_trust_state(const std::filesystem::path& path, bool expect_folder);

// The folder as a folder, then each named file inside it as a file; the first answer that is
// not trusted, or trusted. Callers pass only names that exist.
TrustState folder_is_trusted(const std::filesystem::path& folder, const std::vector<std::string>& names);

struct TrustDiagnosis {
  std::vector<std::string> foreign_writers;    // each once, in the order found
  std::optional<std::string> untrusted_owner;  // the first untrusted owner found
  TrustState state = TrustState::failure;      // 0 to 5
};

// None when folder_is_trusted says trusted.
std::optional<TrustDiagnosis> diagnose_folder_trust(const std::filesystem::path& folder,
                                                    const std::vector<std::string>& names);

// The name to show for a principal: the user's or group's name, "everyone", else the principal
// text itself (printable ASCII only, at most 64 characters).
std::string principal_account_name(std::string_view principal);

}  // namespace qlm::platform
