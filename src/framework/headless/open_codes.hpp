#pragma once
// A window's one-time addresses (the ready file's among them) and the keys of its page loads.
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace qlm::fw::headless {

class OpenCodes {
 public:
  using Clock = std::chrono::steady_clock;

  // A code that opens the page once, within `lifetime`. `offered`: it may be opened from a link of
  // the main page, not only from outside any page.
  std::string add(Clock::duration lifetime, bool offered);
  // The ready file's code: the one standing, or a new one once it was used or is past its time.
  std::string ready(Clock::duration lifetime);
  // When the ready file's code stops opening the page (none while no code stands).
  std::optional<Clock::time_point> ready_expiry();

  struct Spent {
    bool valid = false;
    bool was_ready = false;  // it was the ready file's
    std::string load;        // the key the page's host scripts carry
  };
  // Spends `given`, once only: `navigation`, opened from outside any page (any code);
  // `from_offer`, from a link of the main page (an offered code). A spent code starts a load.
  Spent spend(const std::string& given, bool navigation, bool from_offer);
  // A key for a load of the page; `bridge_taken`: only its init script is left to fetch.
  std::string add_load(bool bridge_taken);
  enum class Script { bridge, init };
  // Whether `load` may still fetch that script (once per load).
  bool take_script(const std::string& load, Script which);

 private:
  struct OpenCode {
    Clock::time_point expiry;
    bool offered = false;
  };
  struct PageLoad {
    Clock::time_point expiry;
    bool bridge_taken = false, init_taken = false;
  };
  std::string add_load_locked(Clock::time_point now, bool bridge_taken);

  std::mutex mutex_;
  std::map<std::string, OpenCode> codes_;
  std::string ready_code_;  // the ready file's
  Clock::time_point ready_expiry_;
  std::map<std::string, PageLoad> loads_;  // key -> what of its load is still to be fetched
};

}  // namespace qlm::fw::headless
