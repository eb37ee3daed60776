/*
 * Issues random codes that each open a page once, and trades a spent code for a load key under
 * which the page may fetch its bridge script and its init script once each. One mutex guards the
 * codes, the ready code and the loads, and `add_load_locked` relies on its caller holding it.
 * Expired entries are swept only when something is added, so every use checks the expiry again.
 */
#include "framework/headless/open_codes.hpp"

#include "framework/random_token.hpp"

namespace qlm::fw::headless {
namespace {

constexpr auto kLoadLifetime = std::chrono::minutes(1);
constexpr std::size_t kMaxLoads = 64;

}  // namespace

std::string OpenCodes::add(Clock::duration lifetime, bool offered) {
  const std::string code = random_token_hex();
  const auto now = Clock::now();
  std::lock_guard lock(mutex_);
  std::erase_if(codes_, [&](const auto& entry) { return entry.second.expiry <= now; });
  codes_.emplace(code, OpenCode{now + lifetime, offered});
  return code;
}

// While a code stands, repeated calls return it with its first expiry; `lifetime` counts only when
// a new one is made.
std::string OpenCodes::ready(Clock::duration lifetime) {
  std::lock_guard lock(mutex_);
  const auto now = Clock::now();
  if (ready_code_.empty() || ready_expiry_ <= now) {
    ready_code_ = random_token_hex();
    ready_expiry_ = now + lifetime;
  }
  return ready_code_;
}

// Only a spent or never made code gives none, so the time returned may already have passed.
std::optional<OpenCodes::Clock::time_point> OpenCodes::ready_expiry() {
  std::lock_guard lock(mutex_);
  if (ready_code_.empty()) return std::nullopt;
  return ready_expiry_;
}

OpenCodes::Spent OpenCodes::spend(const std::string& given, bool navigation, bool from_offer) {
  Spent spent;
  // Refused before any lookup, so a request of neither kind leaves the code unspent.
  if (!navigation && !from_offer) return spent;
  std::lock_guard lock(mutex_);
  const auto now = Clock::now();
  // Only a navigation can spend the ready code; a link of the main page does not match it even
  // with the right text.
  if (navigation && !ready_code_.empty() && ready_expiry_ > now && constant_time_equal(ready_code_, given)) {
    ready_code_.clear();  // once only
    spent.valid = spent.was_ready = true;
  }
  for (auto it = codes_.begin(); !spent.valid && it != codes_.end(); ++it) {
    if (it->second.expiry > now && (navigation || it->second.offered) &&
        constant_time_equal(it->first, given)) {
      codes_.erase(it);  // once only
      spent.valid = true;
    }
  }
  if (spent.valid) spent.load = add_load_locked(now, false);
  return spent;
}

std::string OpenCodes::add_load(bool bridge_taken) {
  std::lock_guard lock(mutex_);
  return add_load_locked(Clock::now(), bridge_taken);
}

std::string OpenCodes::add_load_locked(Clock::time_point now, bool bridge_taken) {
  // Expired keys make room first. If 64 live ones remain, the key that sorts lowest goes, which
  // for random keys is an arbitrary load rather than the oldest.
  std::erase_if(loads_, [&](const auto& entry) { return entry.second.expiry <= now; });
  while (loads_.size() >= kMaxLoads) loads_.erase(loads_.begin());
  std::string load = random_token_hex();
  loads_.emplace(load, PageLoad{now + kLoadLifetime, bridge_taken, false});
  return load;
}

bool OpenCodes::take_script(const std::string& load, Script which) {
  std::lock_guard lock(mutex_);
  const auto now = Clock::now();
  for (auto& [key, entry] : loads_) {
    if (entry.expiry <= now || !constant_time_equal(key, load)) continue;
    // The two flags are independent: bridge then init both succeed, while a second bridge gets
    // false.
    bool& taken = which == Script::bridge ? entry.bridge_taken : entry.init_taken;
    if (taken) return false;  // once per load
    taken = true;
    return true;
  }
  return false;
}

}  // namespace qlm::fw::headless
