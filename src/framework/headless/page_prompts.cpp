/*
 * Turns a blocking question from one thread into a frame for the page and hands the page's reply
 * back to that thread. `ask` records the prompt under a new id, sends its frame and sleeps on the
 * condition variable; `answer`, called from another thread, checks the reply, stores it in the
 * record and wakes it. The mutex guards the records, the count of asking threads and the closed
 * flag, and is released around every send. Only `ask` removes its own record.
 */
#include "framework/headless/page_prompts.hpp"

#include <algorithm>
#include <filesystem>

#include "platform/utf8_path.hpp"

namespace qlm::fw::headless {
namespace {

constexpr std::size_t kMaxFolderBytes = 4096;

Json prompt_frame_payload(std::uint64_t id, const PromptRequest& request) {
  Json buttons = Json::array();
  for (const auto& b : request.buttons) buttons.push_back(Json{{"id", b.id}, {"label", b.label}});
  Json payload{{"id", id},
               {"kind", request.kind == PromptRequest::Kind::folder ? "folder" : "message"},
               {"title", request.title},
               {"body", request.body},
               {"buttons", std::move(buttons)}};
  // The page gets a `folder` key only when there is a starting folder to offer.
  if (request.kind == PromptRequest::Kind::folder && !request.start_folder.empty())
    payload["folder"] = request.start_folder;
  return payload;
}

// A page's answer holds only what the prompt offered: one of its buttons, or a folder for a
// folder prompt; anything else cancels it.
PromptAnswer checked_page_answer(const PromptRequest& request, PromptAnswer answer) {
  // Starts from an empty answer, which means cancelled, and copies over only what fits the kind: a
  // folder sent to a message prompt is dropped and the prompt counts as cancelled.
  PromptAnswer out;
  if (answer.button && request.kind == PromptRequest::Kind::message &&
      std::ranges::any_of(request.buttons, [&](const PromptButton& b) { return b.id == *answer.button; })) {
    out.button = answer.button;
    out.foreground_time = answer.foreground_time;
  }
  if (answer.folder && request.kind == PromptRequest::Kind::folder && !answer.folder->empty() &&
      answer.folder->size() <= kMaxFolderBytes && !answer.folder->contains('\0')) {
    out.folder = answer.folder;
  }
  return out;
}

}  // namespace

// The checks on the text come first, so "/srv/../x" gives "dots" without touching the disk.
std::string folder_refusal(const std::string& folder) {
  namespace fs = std::filesystem;
  const fs::path path = platform::utf8_path(folder);
  if (!path.is_absolute()) return "relative";
  for (const auto& part : path.relative_path())
    if (part == "." || part == "..") return "dots";
  std::error_code ec;
  // Looks at the named entry itself rather than at a link's target; with a plain `status` the
  // "link" case could not be told apart.
  const auto status = fs::symlink_status(path, ec);
  if (ec || !fs::exists(status)) return "missing";
  if (fs::is_symlink(status)) return "link";
  if (!fs::is_directory(status)) return "file";
  return {};
}

// `cancel` is never read: an object with neither a button nor a folder already yields the empty
// answer that cancels. A negative or fractional `foregroundMs` is ignored and `foreground` stands.
PromptAnswer prompt_answer_from_json(const Json& a, std::chrono::milliseconds foreground) {
  PromptAnswer answer;
  if (!a.is_object()) return answer;
  if (auto b = a.find("button"); b != a.end() && b->is_string()) {
    answer.button = b->get<std::string>();
    answer.foreground_time = foreground;
    if (auto f = a.find("foregroundMs"); f != a.end() && f->is_number_unsigned())
      answer.foreground_time = std::chrono::milliseconds(f->get<std::uint32_t>());
  }
  if (auto f = a.find("folder"); f != a.end() && f->is_string()) answer.folder = f->get<std::string>();
  return answer;
}

PagePrompts::~PagePrompts() {
  std::unique_lock lock(mutex_);
  closed_ = true;
  answered_.notify_all();
  // Threads woken here still use the mutex and the map on their way out, so the members must
  // outlive the last of them.
  answered_.wait(lock, [&] { return asking_ == 0; });
}

PromptAnswer PagePrompts::ask(const PromptRequest& request) {
  std::uint64_t id;
  HostFrame frame;
  {
    // Recorded before the frame is sent, so that a very quick answer finds its prompt. Counting
    // the thread under the same lock as the `closed_` check means the destructor cannot miss it.
    std::lock_guard lock(mutex_);
    if (closed_) return {};
    id = next_id_++;
    frame = HostFrame{"prompt", prompt_frame_payload(id, request)};
    waiting_.emplace(id, Waiting{request, frame, std::chrono::steady_clock::now(), std::nullopt});
    ++asking_;
  }
  const bool shown = send_(frame);
  std::unique_lock lock(mutex_);
  auto leave = [&](PromptAnswer answer) {
    waiting_.erase(id);
    --asking_;
    answered_.notify_all();
    return answer;
  };
  if (!shown) return leave({});  // nobody can see it: as a prompt with no answer left
  answered_.wait(lock, [&] { return closed_ || waiting_.at(id).answer.has_value(); });
  // An answer stored before the close still counts; a close without one gives the empty answer.
  PromptAnswer answer = waiting_.at(id).answer.value_or(PromptAnswer{});
  if (closed_) return leave(std::move(answer));
  // Removed before the lock is released, so a page connecting during the send is not given this
  // prompt again. The thread stays in `asking_` until the send is over, which keeps the destructor
  // waiting for it.
  waiting_.erase(id);
  lock.unlock();
  // Other pages that show it close it too.
  send_(HostFrame{"prompt-closed", Json{{"id", id}}});
  lock.lock();
  --asking_;
  answered_.notify_all();
  return answer;
}

PagePrompts::Taken PagePrompts::answer(std::uint64_t id, const Json& answer) {
  std::lock_guard lock(mutex_);
  auto it = waiting_.find(id);
  // The first answer wins: a second page answering before the asking thread has removed the record
  // is told that no such prompt waits.
  if (it == waiting_.end() || it->second.answer) return {};
  // The page says how long its dialog was in front; it cannot have been longer than it was shown.
  PromptAnswer given =
      checked_page_answer(it->second.request, prompt_answer_from_json(answer, std::chrono::milliseconds(0)));
  // Only a folder a system's chooser could return: the player then sees the folder that is used.
  if (given.folder) {
    // Returns before anything is stored, so the page can send another folder for the same prompt.
    if (auto refused = folder_refusal(*given.folder); !refused.empty()) return {true, refused};
  }
  // The page's figure is capped: a claim of 5000 ms for a prompt recorded 800 ms ago becomes 800.
  // A page that names no time counts as 0 ms.
  if (given.foreground_time) {
    const auto shown = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - it->second.shown_at);
    given.foreground_time = std::min(*given.foreground_time, shown);
  }
  it->second.answer = std::move(given);
  answered_.notify_all();
  return {true, {}};
}

// Leaves `closed_` alone, so later prompts can still be asked. Answers already stored are kept.
void PagePrompts::cancel_waiting() {
  std::lock_guard lock(mutex_);
  for (auto& [id, w] : waiting_)
    if (!w.answer) w.answer = PromptAnswer{};
  answered_.notify_all();
}

// Stores no answers: the waiting threads wake on `closed_` itself and leave without sending
// "prompt-closed".
void PagePrompts::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  answered_.notify_all();
}

std::vector<HostFrame> PagePrompts::pending_frames() const {
  std::lock_guard lock(mutex_);
  std::vector<HostFrame> frames;
  // Skips prompts that are answered but not yet removed by their thread. The map is ordered by id,
  // so the frames come in the order the prompts were asked.
  for (const auto& [id, w] : waiting_)
    if (!w.answer) frames.push_back(w.frame);
  return frames;
}

}  // namespace qlm::fw::headless
