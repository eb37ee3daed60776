#pragma once
// Where the headless host shows its windows to the player. The host tells the presenter of every
// window it serves and of every window that is gone; `address` gives a one-time address that
// opens the window's page in a browser (its token stays with the host). The default presenter
// opens the other windows in the system's browser and tells the main window's page of them; a
// presenter of its own can open each one as an application window instead.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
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
  // A fresh one-time address for the main page to offer as a link (the system could not open
  // the window); empty where there is none.
  std::function<std::string()> offered_address = {};
  // The browser profile folder the window's declaration names (the card window's, used once and
  // removed by its owner afterwards); none: the presenter's own.
  std::optional<std::filesystem::path> data_folder = std::nullopt;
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
  // The window's page holds its event stream (it is open in the browser) or no longer does.
  virtual void page_connected(const std::string&, bool) {}
};

// The system's browser as the presenter, with the main page told of each other window: the
// host opens the window's one-time address itself (`open`: the system's handler) and the main
// page's host stream gets a "window" frame for it, saying whether its page is shown now
// ("window-closed" once it is gone). The main page can ask for a window to be opened again. Only
// when the system could not take the address does the page get one, in the window's frame
// ("address", valid for "expiresInMs"), for the player to open from there.
class PagePresenter final : public WindowPresenter {
 public:
  using Send = std::function<bool(const HostFrame&)>;
  // True when the system's browser took the address.
  using Open = std::function<bool(const std::string& label, const std::string& address)>;
  // How long an offered address opens the window; the least time between two opens of one window.
  PagePresenter(Send send, Open open, std::chrono::milliseconds address_lifetime,
                std::chrono::milliseconds reopen_interval = std::chrono::seconds(3))
      : send_(std::move(send)),
        open_(std::move(open)),
        address_lifetime_(address_lifetime),
        reopen_interval_(reopen_interval) {}
  void served(const ServedWindow& window) override;
  void gone(const std::string& label) override;
  enum class Reopen { opened, offered, shown, too_soon, none };
  // Opens the window again (the player closed its browser window): not while its page is shown,
  // nor sooner than the interval after the last open.
  Reopen open_again(const std::string& label);
  // Its page connected or went away.
  void shown(const std::string& label, bool shown);
  // The windows a page that connects now is told of.
  std::vector<HostFrame> pending_frames() const;

 private:
  struct Entry {
    HostFrame frame;
    std::function<std::string()> address;
    std::function<std::string()> offered_address;
    std::chrono::steady_clock::time_point opened_at;
  };
  // Hands the address to the system; where it cannot take it, the page is offered one (none:
  // the window has no address now).
  std::optional<Reopen> open(const std::string& label, const std::function<std::string()>& address,
                             const std::function<std::string()>& offered_address);
  Send send_;
  Open open_;
  std::chrono::milliseconds address_lifetime_;
  std::chrono::milliseconds reopen_interval_;
  mutable std::mutex mutex_;
  std::vector<Entry> windows_;
};

}  // namespace qlm::fw::headless
