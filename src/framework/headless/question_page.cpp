/*
 * Holds the fixed page, style, script and policy of the question window, and passes one question
 * between the thread that asks and the page that answers. The page's fetch goes through `shown`,
 * which starts the clock; its POST goes through `answer`, which stores the first valid reply and
 * wakes `wait`. `end` releases the same wait with a cancelled answer. The mutex guards both the
 * start time and the answer, and once set the answer is not replaced.
 */
#include "framework/headless/question_page.hpp"

#include <algorithm>

namespace qlm::fw::headless {
namespace {

// Only empty slots: the script finds them by these ids and fills in the title, the paragraphs and
// the buttons, so an id changed here must change there and in the style.
constexpr std::string_view kHtml = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title></title><link rel="stylesheet" href="/__qlm/question.css"></head>
<body><main class="question" aria-live="polite"><h1 id="question-title"></h1><div id="question-body"></div>
<div id="question-buttons" class="buttons"></div></main></body></html>
)HTML";

// The script makes a new paragraph only at a blank line, and `pre-wrap` keeps the single breaks
// within one: "a", "b", blank line, "c" shows two paragraphs, the first on two lines. The script
// also assigns the `primary` and `secondary` classes.
constexpr std::string_view kCss = R"CSS(:root { color-scheme: dark; }
body { margin: 0; background: #030c15; color: #e8eef5; font: 15px/1.45 system-ui, sans-serif; }
.question { max-width: 560px; margin: 0 auto; padding: 28px 28px 24px; }
h1 { font-size: 19px; margin: 0 0 14px; }
p { margin: 0 0 10px; white-space: pre-wrap; overflow-wrap: anywhere; }
.buttons { display: flex; gap: 10px; justify-content: flex-end; margin-top: 22px; }
button { font: inherit; border-radius: 8px; padding: 8px 16px; border: 1px solid #3b4d61; cursor: pointer; }
button.primary { background: #2f7de1; border-color: #2f7de1; color: #fff; }
button.secondary { background: transparent; color: #e8eef5; }
button:focus-visible { outline: 2px solid #8cc2ff; outline-offset: 2px; }
button:disabled { opacity: 0.6; cursor: default; }
)CSS";

// Inside the bridge's scope (`hostFetch`): the question, shown as the core asked it (its texts are
// the core's own, never markup), and the pressed button sent back. The host measures how long the
// window was shown before the press.
constexpr std::string_view kScript = R"JS((() => {
  "use strict";
  let done = false;
  async function answer(id) {
    if (done) return;
    done = true;
    for (const b of document.querySelectorAll("#question-buttons button")) b.disabled = true;
    try {
      await hostFetch("/__qlm/question", {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify(id === null ? { cancel: true } : { button: id }),
      });
    } catch (_) {}
    window.close();
  }
  async function show() {
    let question;
    try {
      const res = await hostFetch("/__qlm/question");
      if (!res.ok) return;
      question = await res.json();
    } catch (_) {
      return;
    }
    document.title = question.title;
    document.getElementById("question-title").textContent = question.title;
    const body = document.getElementById("question-body");
    for (const paragraph of String(question.body).split(/\n\s*\n/)) {
      if (paragraph.trim() === "") continue;
      const p = document.createElement("p");
      p.textContent = paragraph;
      body.appendChild(p);
    }
    const buttons = document.getElementById("question-buttons");
    // The cancel button comes first and has the focus, as in the launcher's other questions.
    const ordered = [...question.buttons].sort((a, b) => Number(b.id === "cancel") - Number(a.id === "cancel"));
    let first = null;
    for (const b of ordered) {
      const button = document.createElement("button");
      button.type = "button";
      button.textContent = b.label;
      button.className = b.id === "cancel" ? "secondary" : "primary";
      button.dataset.id = b.id;
      button.addEventListener("click", () => answer(b.id));
      buttons.appendChild(button);
      first = first || button;
    }
    if (first) first.focus();
    document.addEventListener("keydown", (e) => { if (e.key === "Escape") answer(null); });
  }
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", show);
  else show();
})();
)JS";

}  // namespace

Json HostQuestion::shown() {
  std::lock_guard lock(mutex_);
  // A reload fetches the question again but keeps the first time, so the time in front runs on
  // from the first fetch.
  if (!shown_at_) shown_at_ = std::chrono::steady_clock::now();
  Json buttons = Json::array();
  for (const auto& b : request_.buttons) buttons.push_back(Json{{"id", b.id}, {"label", b.label}});
  return Json{{"title", request_.title}, {"body", request_.body}, {"buttons", std::move(buttons)}};
}

bool HostQuestion::answer(const Json& given) {
  std::lock_guard lock(mutex_);
  // No answer is taken before the question has been fetched, as there would be no start to measure
  // from, nor after `end`, which has already filled in the answer.
  if (answer_ || !shown_at_ || !given.is_object()) return false;
  PromptAnswer answer;
  // A button takes precedence over `cancel`: an unknown id is refused even when the same object
  // also says `cancel` is true.
  if (auto b = given.find("button"); b != given.end()) {
    if (!b->is_string() || std::ranges::none_of(request_.buttons, [&](const PromptButton& k) {
          return k.id == b->get<std::string>();
        }))
      return false;
    answer.button = b->get<std::string>();
    // Measured with the host's own clock: a press that arrives 1200 ms after the first fetch gives
    // 1200, and any time the page sends is not read.
    answer.foreground_time =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - *shown_at_);
  } else if (given.value("cancel", false) != true) {
    // Objects such as {} or one with `cancel` false decide nothing, so the question goes on
    // waiting.
    return false;
  }
  // For a cancel this is still the empty answer made above, the same value `end` stores.
  answer_ = std::move(answer);
  changed_.notify_all();
  return true;
}

// An answer that came first is kept; otherwise the wait ends as cancelled, even if the page never
// fetched the question.
void HostQuestion::end() {
  std::lock_guard lock(mutex_);
  if (!answer_) answer_ = PromptAnswer{};
  changed_.notify_all();
}

// Returns at once if the answer came before the call, since the condition is tested before
// sleeping. It returns a copy, so calling it again gives the same answer.
PromptAnswer HostQuestion::wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return answer_.has_value(); });
  return *answer_;
}

// These views point at string literals, so they stay valid for the whole run and callers need not
// copy them.
std::string_view question_page_html() { return kHtml; }
std::string_view question_page_css() { return kCss; }
// The script locks itself before it posts, so a double click sends one answer, and it closes the
// window even if the post fails. Buttons with ids "open" and "cancel" are shown as "cancel",
// "open"; Escape sends a cancel.
std::string_view question_page_script() { return kScript; }
// With only 'self' allowed, inline scripts and styles are blocked, so both must be served as files
// of this host; `connect-src` is what lets the script fetch and answer the question. The last
// three directives do not fall back to `default-src` and have to be named.
std::string_view question_page_policy() {
  return "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; img-src 'none'; "
         "frame-ancestors 'none'; base-uri 'none'; form-action 'none'";
}

}  // namespace qlm::fw::headless
