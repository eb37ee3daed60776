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
    std::erase_if(windows_, [&](const Entry& e) { return e.frame.payload["label"] == window.label; });
    windows_.push_back({frame, window.address});
  }
  send_(frame);
  if (window.address) (void)open_(window.label, window.address());
}

bool PagePresenter::open_again(const std::string& label) {
  std::function<std::string()> address;
  {
    std::lock_guard lock(mutex_);
    for (const auto& e : windows_)
      if (e.frame.payload["label"] == label) address = e.address;
  }
  if (!address) return false;
  const std::string next = address();
  return !next.empty() && open_(label, next);
}

void PagePresenter::shown(const std::string& label, bool shown) {
  std::optional<HostFrame> frame;
  {
    std::lock_guard lock(mutex_);
    for (auto& e : windows_) {
      if (e.frame.payload["label"] != label || e.frame.payload["shown"] == shown) continue;
      e.frame.payload["shown"] = shown;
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
