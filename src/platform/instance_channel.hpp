#pragma once
// The channel over which a second start of the program hands its command line to the first.
// Linux: a Unix socket in the user's private runtime folder (owner-only; the listener checks the
// peer's user). Windows: a named pipe whose access list admits only this user (the listener also
// checks the peer's user, the sender that the pipe belongs to this user, so no other account can
// take the name first and read the command line).
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qlm::platform {

inline constexpr std::size_t kInstanceMessageMax = 1 << 20;

// The address for a plain name (letters, digits, "-", "."): FOLDER/NAME.sock on Linux; on Windows
// the pipe "\\.\pipe\NAME-" + the user's SID (the folder is not used; empty when the SID cannot
// be read).
std::string instance_channel_address(const std::filesystem::path& folder, std::string_view name);

enum class HandOver { none_listening, taken, unanswered };

// Sends one message (at most kInstanceMessageMax bytes) and waits up to kHandOverSeconds for the
// receipt: none_listening when nobody of this user listens at the address (or the listener closed
// without an answer, as an ending instance does), unanswered when it holds the channel but stays
// silent (it hangs or is stopped).
inline constexpr int kHandOverSeconds = 5;
HandOver send_to_instance(const std::string& address, std::string_view message);

class InstanceListener {
 public:
  // busy: another start is still making its listener there and does not go on (held still).
  enum class Failure { in_use, busy, failed };
  struct ListenError {
    Failure failure = Failure::failed;
    std::string message;
  };
  // Listens at the address; in_use when another listener holds it (a leftover socket of a
  // process that is gone is removed first). On Linux every start holds the file ADDRESS.lock
  // from its look at the address until it listens, and a socket file is a leftover only when
  // its owner refuses a connect while that lock is held: a start still binding there is never
  // taken for gone.
  [[nodiscard]] static std::expected<std::unique_ptr<InstanceListener>, ListenError> listen(
      const std::string& address);

  // Acts on a received message; true once it was acted on. The sender waits for the receipt
  // only until kHandOverSeconds, so a taker that cannot act should return false no sooner.
  using Taker = std::function<bool(const std::string& message)>;

  virtual ~InstanceListener() = default;
  // Blocks until a peer of this same user has sent a whole message, hands it to `take` and,
  // when that took it, answers its receipt and returns the message; none once stop() was called
  // or the listener failed. Peers of other users, broken or oversized messages and messages
  // `take` refused get no receipt and the wait goes on.
  virtual std::optional<std::string> next(const Taker& take) = 0;
  // Makes a waiting and every later next() return none, and gives the address up at once: a
  // later start finds nobody listening; any thread may call it.
  virtual void stop() = 0;
};

}  // namespace qlm::platform
