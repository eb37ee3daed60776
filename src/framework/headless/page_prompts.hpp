#pragma once
// Native prompts shown in the main window's page: with no scripted answers, a prompt goes to the
// page's host stream as a frame and waits there until the page answers it, the page is gone for
// good or the host ends. The answer has the shape of a scripted one.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/json.hpp"
#include "framework/prompt.hpp"

namespace qlm::fw::headless {

// One frame of the host stream: its event name and payload.
struct HostFrame {
  std::string event;
  Json payload;
};

// A scripted or page answer ({"button": ID}, {"folder": PATH}, {"cancel": true}) as the prompt's
// answer; `foreground` is the time a press counts as made after when the answer names none.
PromptAnswer prompt_answer_from_json(const Json& answer, std::chrono::milliseconds foreground);

// Why a folder typed into the page is not one a system's folder chooser returns, empty when it is:
// "relative" (not a full path), "dots" (a "." or ".." in it), "missing", "link" (the folder named
// is a link), "file".
std::string folder_refusal(const std::string& folder);

class PagePrompts {
 public:
  // Sends a frame to the pages that show prompts; false when none is there to show it.
  using Send = std::function<bool(const HostFrame&)>;

  explicit PagePrompts(Send send) : send_(std::move(send)) {}
  // Cancels what still waits and lets every asking thread leave first.
  ~PagePrompts();

  // Blocks until the prompt is answered; cancelled at once when no page can show it.
  PromptAnswer ask(const PromptRequest& request);
  // The page's answer to prompt `id`: `found` false when no such prompt waits; `refused` names
  // why a folder is not taken (folder_refusal), and the prompt still waits.
  struct Taken {
    bool found = false;
    std::string refused;
  };
  Taken answer(std::uint64_t id, const Json& answer);
  // Cancels every waiting prompt (the main window went away).
  void cancel_waiting();
  // Cancels every waiting prompt and every later one (the host ends).
  void close();
  // The frames that bring a page that connects now up to date.
  std::vector<HostFrame> pending_frames() const;

 private:
  struct Waiting {
    PromptRequest request;
    HostFrame frame;
    std::chrono::steady_clock::time_point shown_at;
    std::optional<PromptAnswer> answer;
  };

  Send send_;
  mutable std::mutex mutex_;
  std::condition_variable answered_;
  std::map<std::uint64_t, Waiting> waiting_;
  std::uint64_t next_id_ = 1;
  std::size_t asking_ = 0;  // threads inside ask()
  bool closed_ = false;
};

}  // namespace qlm::fw::headless
