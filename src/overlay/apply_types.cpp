#include "overlay/apply_types.hpp"

namespace qlm::overlay {

std::string_view apply_error_name(ApplyError error) noexcept {
  switch (error) {
    case ApplyError::UnsafePath:
      return "UnsafePath";
    case ApplyError::StateFile:
      return "StateFile";
    case ApplyError::StagedFile:
      return "StagedFile";
    case ApplyError::Move:
      return "Move";
    case ApplyError::JournalPresent:
      return "JournalPresent";
    case ApplyError::Stopped:
      return "Stopped";
  }
  return "StateFile";
}

std::string_view apply_event_name(ApplyEvent::Kind kind) noexcept {
  switch (kind) {
    case ApplyEvent::Kind::JournalWritten:
      return "JournalWritten";
    case ApplyEvent::Kind::BackedUp:
      return "BackedUp";
    case ApplyEvent::Kind::Placed:
      return "Placed";
    case ApplyEvent::Kind::Removed:
      return "Removed";
    case ApplyEvent::Kind::AppliedWritten:
      return "AppliedWritten";
    case ApplyEvent::Kind::LedgerWritten:
      return "LedgerWritten";
    case ApplyEvent::Kind::BackupsWritten:
      return "BackupsWritten";
  }
  return "JournalWritten";
}

std::string_view recover_outcome_name(RecoverOutcome outcome) noexcept {
  switch (outcome) {
    case RecoverOutcome::Nothing:
      return "Nothing";
    case RecoverOutcome::RolledForward:
      return "RolledForward";
    case RecoverOutcome::RolledBack:
      return "RolledBack";
    case RecoverOutcome::NeedsRepair:
      return "NeedsRepair";
  }
  return "Nothing";
}

}  // namespace qlm::overlay
