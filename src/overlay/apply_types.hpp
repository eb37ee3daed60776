#pragma once
// The vocabulary of the overlay apply, its commit and the journal resolution.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "overlay/release_records.hpp"

namespace qlm::overlay {

struct ApplyContext {
  std::filesystem::path game_folder;
  std::filesystem::path state_folder;
};

enum class ApplyError {
  UnsafePath,      // a path was refused by the path rules, or a link lies on the way
  StateFile,       // a record could not be read, written or removed
  StagedFile,      // a ".qlmnew" is missing or holds other content, or the release digest is not hex
  Move,            // a rename or removal in the game folder failed
  JournalPresent,  // an interrupted apply must be resolved first
  Stopped,         // the caller's callback asked to stop
};

std::string_view apply_error_name(ApplyError error) noexcept;

// A notice after each step; the index is the file's (or removal's) place in the journal.
struct ApplyEvent {
  enum class Kind {
    JournalWritten,
    BackedUp,
    Placed,
    Removed,
    AppliedWritten,
    LedgerWritten,
    BackupsWritten
  };
  Kind kind;
  std::size_t index = 0;
};

std::string_view apply_event_name(ApplyEvent::Kind kind) noexcept;

// Answers true to stop the apply at that point.
using ApplyCallback = std::function<bool(const ApplyEvent&)>;

// One release file the apply replaces or adds, with the digest of what was there before.
struct PlanEntry {
  PlanFile file;
  std::optional<std::string> prior_sha256;
};

enum class RecoverOutcome {
  Nothing,        // no journal
  RolledForward,  // the apply was completed and committed
  RolledBack,     // the apply was undone and the journal removed
  NeedsRepair,    // undone as far as possible; some file could not get its earlier content back
};

std::string_view recover_outcome_name(RecoverOutcome outcome) noexcept;

}  // namespace qlm::overlay
