#pragma once
// The repair of a game folder that fails the trust check, when the user running the launcher can
// make it safe alone: write access is taken from the owning group and from everyone (their read
// access stays), the user keeps full access, and entries owned by users that no longer exist
// become the user's own. Anything it cannot make safe (another user who may write, a named group
// with write access, an existing other owner, missing rights, a raised launcher, too large a
// tree) ends the fix with a named outcome. A plan run that opens everything and writes nothing
// always precedes the writing run. Links and files with more than one name are left alone.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qlm::platform {

enum class FixOutcomeKind : std::uint8_t {
  refused_other_writer = 0,
  refused_unsupported_entry = 1,
  refused_live_owner = 2,
  needs_admin = 3,
  elevated = 4,
  in_use = 5,
  not_a_folder = 6,
  failed = 7,
  too_large = 8,
};

// "refused-other-writer", "needs-admin", ...
std::string_view fix_outcome_text(FixOutcomeKind kind) noexcept;

struct FixOutcome {
  FixOutcomeKind kind = FixOutcomeKind::failed;
  std::string principal;  // the writer or the owner for the two refusals that name one
  friend bool operator==(const FixOutcome&, const FixOutcome&) = default;
};

struct AclChange {
  enum class Kind : std::uint8_t { removed = 0, reduced = 1, added = 2 };
  Kind kind = Kind::reduced;
  std::string principal;
  friend bool operator==(const AclChange&, const AclChange&) = default;
};

struct FixReport {
  std::vector<std::string> affected_principals;  // whose write access went, each once
  std::string previous_owner;                    // the folder's owner before the fix
  std::uint32_t objects = 0;                     // entries examined
  std::uint32_t changed = 0;                     // entries whose access is rewritten
  std::uint32_t left_alone = 0;                  // links and files with more than one name
  std::uint32_t owner_changes = 0;               // entries that became the user's own
};

inline constexpr std::uint32_t kFixDepthLimit = 128;
inline constexpr std::uint32_t kFixObjectLimit = 500'000;

// With `apply` false the walk opens and plans everything and writes nothing.
[[nodiscard]] std::expected<FixReport, FixOutcome> harden_folder_for_user(const std::filesystem::path& folder,
                                                                          bool apply);

// The plan run, then the writing run.
[[nodiscard]] std::expected<FixReport, FixOutcome> fix_folder_trust(const std::filesystem::path& folder);
// The one summary line of a fix, for the caller's log.
std::string fix_report_line(const FixReport& report);

}  // namespace qlm::platform
