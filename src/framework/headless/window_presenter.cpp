/*
 * Tracks the windows other than "main" for the main page, one entry per label, and passes each
 * change on through send_. Serving a window lists it, announces it and opens it; later calls flip
 * its shown state, open it again with the address makers kept in its entry, or drop it. The mutex
 * covers only the list: send_, open_ and the address makers run after it is released, so they may
 * call back in here.
 */
#include "framework/headless/window_presenter.hpp"

namespace qlm::fw::headless {

void PagePresenter::served(const ServedWindow& window) {
  if (window.label == "main") return;  // the player opens it from the address the host printed
  HostFrame frame{"window", Json{{"label", window.label},
                                 {"title", window.title},
                                 {"width", window.width},
                                 {"height", window.height},
                                 {"shown", false}}};
  {
    std::lock_guard lock(mutex_);
    // A label served again replaces its old entry, whose address makers belong to the earlier
    // serving.
    std::erase_if(windows_, [&](const Entry& e) { return e.frame.payload["label"] == window.label; });
    windows_.push_back({frame, window.address, window.offered_address, std::chrono::steady_clock::now()});
  }
  send_(frame);
  (void)open(window.label, window.address, window.offered_address);
}

std::optional<PagePresenter::Reopen> PagePresenter::open(
    const std::string& label, const std::function<std::string()>& address,
    const std::function<std::string()>& offered_address) {
  // A missing maker or an empty address ends here, before the system is asked; open_again reports
  // that as none.
  const std::string next = address ? address() : std::string();
  if (next.empty()) return std::nullopt;
  if (open_(label, next)) return Reopen::opened;
  const std::string offered = offered_address ? offered_address() : std::string();
  std::optional<HostFrame> frame;
  {
    std::lock_guard lock(mutex_);
    // Looked up afresh, since the window may have been shown or removed while open_ ran; then no
    // address is sent.
    for (const auto& e : windows_)
      if (e.frame.payload["label"] == label && e.frame.payload["shown"] != true) frame = e.frame;
  }
  if (frame && !offered.empty()) {
    // Only in this frame: a page that connects later is told of the window without it, and asks.
    frame->payload["address"] = offered;
    frame->payload["expiresInMs"] = address_lifetime_.count();
    send_(*frame);
  }
  return Reopen::offered;
}

PagePresenter::Reopen PagePresenter::open_again(const std::string& label) {
  std::function<std::string()> address, offered_address;
  {
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    Entry* entry = nullptr;
    for (auto& e : windows_)
      if (e.frame.payload["label"] == label) entry = &e;
    if (!entry || !entry->address) return Reopen::none;
    if (entry->frame.payload["shown"] == true) return Reopen::shown;
    // With the default 3 s, a window opened at 10 s is refused at 12 s and allowed from 13 s.
    if (now - entry->opened_at < reopen_interval_) return Reopen::too_soon;
    // Stamped under the same lock as the check, so of two requests at once only one gets through;
    // an open that fails counts too.
    entry->opened_at = now;
    address = entry->address;
    offered_address = entry->offered_address;
  }
  return open(label, address, offered_address).value_or(Reopen::none);
}

void PagePresenter::shown(const std::string& label, bool shown) {
  std::optional<HostFrame> frame;
  {
    std::lock_guard lock(mutex_);
    for (auto& e : windows_) {
      // A repeated report of the same state changes nothing and sends no frame.
      if (e.frame.payload["label"] != label || e.frame.payload["shown"] == shown) continue;
      e.frame.payload["shown"] = shown;
      // The last opening was answered by its page: once that page goes, the player may open the
      // window again at once.
      if (shown) e.opened_at = {};
      frame = e.frame;
    }
  }
  if (frame) send_(*frame);
}

void PagePresenter::gone(const std::string& label) {
  {
    std::lock_guard lock(mutex_);
    const auto removed =
        std::erase_if(windows_, [&](const Entry& e) { return e.frame.payload["label"] == label; });
    if (removed == 0) return;
  }
  send_(HostFrame{"window-closed", Json{{"label", label}}});
}

std::vector<HostFrame> PagePresenter::pending_frames() const {
  std::lock_guard lock(mutex_);
  std::vector<HostFrame> frames;
  for (const auto& e : windows_) frames.push_back(e.frame);
  return frames;
}

}  // namespace qlm::fw::headless
