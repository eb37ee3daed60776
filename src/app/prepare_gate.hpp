#pragma once
// The one process-wide gate of launch preparation: a single permit that is only ever tried, never
// waited for, with a held flag that others read without taking it. The play flow holds it while it
// prepares a launch; server changes, the base install, the graphics save and restore and the
// launcher's own update take the same gate, so none of them overlaps a launch being prepared.
#include <expected>
#include <optional>

#include "app/coded_error.hpp"

namespace qlm::app {

// The taken gate. Giving it back (release or destruction) lowers the held flag first, then frees
// the gate; moving hands the permit on.
class PreparePermit {
 public:
  PreparePermit(PreparePermit&& other) noexcept : held_(other.held_) { other.held_ = false; }
  PreparePermit& operator=(PreparePermit&& other) noexcept;
  PreparePermit(const PreparePermit&) = delete;
  PreparePermit& operator=(const PreparePermit&) = delete;
  ~PreparePermit() { release(); }
  void release();

 private:
  friend std::optional<PreparePermit> try_take_prepare_gate();
  PreparePermit() = default;
  bool held_ = false;
};

// Takes the gate at once and raises the held flag, or answers none when someone else holds it.
std::optional<PreparePermit> try_take_prepare_gate();
// Whether a holder has the gate now (a launch, or another holder, is being prepared).
bool prepare_gate_held();
// The permit, or "CORE_LAUNCH_ALREADY_PREPARING" when none was taken.
std::expected<PreparePermit, CodedError> already_preparing_error(std::optional<PreparePermit> permit);

}  // namespace qlm::app
