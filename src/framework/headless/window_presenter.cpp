#include "framework/headless/window_presenter.hpp"

namespace qlm::fw::headless {

void PagePresenter::served(const ServedWindow& window) {
  if (window.label == "main") return;  // the player opens it from the address the host printed
  HostFrame frame{"window", Json{{"label", window.label},
                                 {"title", window.title},
                                 {"width", window.width},
                                 {"height", window.height}}};
  {
    std::lock_guard lock(mutex_);
    std::erase_if(open_, [&](const HostFrame& f) { return f.payload["label"] == window.label; });
    open_.push_back(frame);
  }
  send_(frame);
}

void PagePresenter::gone(const std::string& label) {
  {
    std::lock_guard lock(mutex_);
    const auto removed = std::erase_if(open_, [&](const HostFrame& f) { return f.payload["label"] == label; });
    if (removed == 0) return;
  }
  send_(HostFrame{"window-closed", Json{{"label", label}}});
}

std::vector<HostFrame> PagePresenter::pending_frames() const {
  std::lock_guard lock(mutex_);
  return open_;
}

}  // namespace qlm::fw::headless
