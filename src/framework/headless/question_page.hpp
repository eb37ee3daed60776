#pragma once
// The page of the host's question window: a question the core asks outside the web interface
// ("Open this link?"), shown in a browser window of its own that the host opens itself, so no
// script of the main page can answer it. The page, its style and its script (run in the bridge's
// scope) are the host's own; the question comes from GET /__qlm/question and the pressed button
// goes back by POST to the same address.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string_view>

#include "framework/json.hpp"
#include "framework/prompt.hpp"

namespace qlm::fw::headless {

// The label of the question window (one at a time).
inline constexpr std::string_view kQuestionLabel = "prompt";

// One question of the core waiting in its window: shown once its page fetched it, answered once
// with one of its own buttons, the time in front measured here from that fetch to the press.
class HostQuestion {
 public:
  explicit HostQuestion(PromptRequest request) : request_(std::move(request)) {}
  // What the page shows; the clock of the time in front starts at the first fetch.
  Json shown();
  // The page's answer ({"button": ID} or {"cancel": true}); false once answered or when it names
  // no button of the question.
  bool answer(const Json& answer);
  // Ends the wait as cancelled (the window or the host went away).
  void end();
  // Blocks until answered or ended.
  PromptAnswer wait();

 private:
  PromptRequest request_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<std::chrono::steady_clock::time_point> shown_at_;
  std::optional<PromptAnswer> answer_;
};

std::string_view question_page_html();
std::string_view question_page_css();
std::string_view question_page_script();
// Its content security policy: its own scripts and style, nothing else.
std::string_view question_page_policy();

}  // namespace qlm::fw::headless
