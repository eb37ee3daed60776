/*
 * Plays a download item for tests: the test fills in the fields, and the overridden calls return
 * them and count the resumes, pauses and cancels. One mutex guards the state that the test and the
 * code under test may touch from different threads; show and hide take it on the test's side.
 */
#pragma once
// A download item whose answers the test sets, and which counts what it was asked.
#include <functional>
#include <mutex>

#include "downloads/download_item.hpp"

namespace qlm::test {

struct FakeItem : downloads::DownloadItem {
  explicit FakeItem(std::string game, downloads::OperationKind kind) : info{std::move(game), kind} {}

  downloads::DownloadItemInfo info;
  std::mutex mutex;
  std::optional<downloads::DownloadSnapshot> shown = downloads::DownloadSnapshot{};
  bool running = false;
  downloads::ByteCounters counters;
  downloads::ItemResult resume_answer, pause_answer, cancel_answer;
  std::function<void()> on_resume;
  int resumes = 0, pauses = 0, cancels = 0;

  void show(downloads::DownloadState state, bool pausable = false, bool auto_start = false) {
    // Starts from a fresh snapshot, so fields set by an earlier show do not carry over.
    std::lock_guard lock(mutex);
    downloads::DownloadSnapshot s;
    s.state = state;
    s.pausable = pausable;
    s.auto_start = auto_start;
    shown = s;
  }

  void hide() {
    std::lock_guard lock(mutex);
    shown.reset();
  }

  downloads::DownloadItemInfo item_info() const override { return info; }
  std::optional<downloads::DownloadSnapshot> snapshot() override {
    std::lock_guard lock(mutex);
    return shown;
  }
  bool is_running() override {
    std::lock_guard lock(mutex);
    return running;
  }
  downloads::ByteCounters byte_counters() override {
    std::lock_guard lock(mutex);
    return counters;
  }
  downloads::ItemResult resume() override {
    {
      // Only the count is made under the lock: on_resume may call show or hide, which take the
      // same non-recursive mutex, and may change resume_answer before it is returned.
      std::lock_guard lock(mutex);
      ++resumes;
    }
    if (on_resume) on_resume();
    return resume_answer;
  }
  downloads::ItemResult pause() override {
    std::lock_guard lock(mutex);
    ++pauses;
    return pause_answer;
  }
  downloads::ItemResult cancel() override {
    std::lock_guard lock(mutex);
    ++cancels;
    return cancel_answer;
  }
};

}  // namespace qlm::test
