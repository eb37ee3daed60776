#pragma once
// Where the headless host shows its windows to the player. The host tells the presenter of every
// window it serves and of every window that is gone; `address` gives a one-time address that
// opens the window's page in a browser (its token stays with the host). The default presenter
// hands the other windows to the main window's page, which opens them as browser windows; a
// presenter of its own can open each one in the system's browser instead.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/headless/page_prompts.hpp"

namespace qlm::fw::headless {

struct ServedWindow {
  std::string label;
  std::string title;
  int width = 0, height = 0;
  std::function<std::string()> address;  // each call: a fresh one-time address
  // The player closed the window on screen (its browser window or process is gone): the same
  // as the page's close button. Empty where nobody listens.
  std::function<void()> closed = {};
};

class WindowPresenter {
 public:
  virtual ~WindowPresenter() = default;
  virtual void served(const ServedWindow& window) = 0;
  virtual void gone(const std::string& label) = 0;
  // The window was asked to come to the front (a second start's hand-over, say); a presenter
  // that can reach the window on screen brings it there.
  virtual void bring_to_front(const std::string&) {}
  // The window was asked to minimise (the game's hand-over) or to come back from it.
  virtual void set_minimized(const std::string&, bool) {}
  // The window was asked to maximise (the page's own button) or to come back from it.
  virtual void set_maximized(const std::string&, bool) {}
};

// The main page as the presenter: each window but the main one becomes a "window" frame of the
// main page's host stream ("window-closed" once it is gone); the page asks for its address.
class PagePresenter final : public WindowPresenter {
 public:
  using Send = std::function<bool(const HostFrame&)>;
  explicit PagePresenter(Send send) : send_(std::move(send)) {}
  void served(const ServedWindow& window) override;
  void gone(const std::string& label) override;
  // The windows a page that connects now is told of.
  std::vector<HostFrame> pending_frames() const;

 private:
  Send send_;
  mutable std::mutex mutex_;
  std::vector<HostFrame> open_;
};

}  // namespace qlm::fw::headless
