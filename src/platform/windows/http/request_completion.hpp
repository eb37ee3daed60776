#pragma once
// What WinHTTP's callbacks tell of a request, and the caller that waits for them.
#include <winsock2.h>
#include <windows.h>
#include <winhttp.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/windows/http/ca_bundle_check.hpp"

namespace qlm::platform::windows::winhttp {

// What WinHTTP's callbacks and the waiting caller share. WinHTTP may call back on its own
// threads after the caller has given up (the request closed on a time-out or a stop), so this
// lives until WinHTTP says the request's handle is gone, and body bytes arrive in a buffer of
// its own, never in the caller's.
struct Completion {
  std::mutex lock;
  std::condition_variable done;
  bool completed = false;
  DWORD error = 0;  // 0: the step succeeded
  DWORD bytes = 0;  // a read's length, or what is ready to be read
  std::vector<std::uint8_t> buffer;
  // The certificate check, made by the callback before anything is sent.
  std::shared_ptr<windows::CaBundle> ca_bundle;
  std::wstring host;
  bool certificate_refused = false;
  // The request's handle; taken (and closed) once, by whoever closes first.
  std::atomic<HINTERNET> request{nullptr};
  // How far the request has come, so that a time-out can say where it stopped.
  enum class Stage { opened, connecting, connected, sending, sent };
  std::atomic<Stage> stage{Stage::opened};
  // WinHTTP opened a connection for it: a request sent on a kept one never connects.
  std::atomic<bool> connected_anew{false};

  void finish(DWORD failure, DWORD length) {
    {
      std::lock_guard held(lock);
      completed = true;
      error = failure;
      bytes = length;
    }
    done.notify_all();
  }
  void close_request() {
    if (HINTERNET h = request.exchange(nullptr)) WinHttpCloseHandle(h);
  }
};

// The callback's context: one reference to the shared completion, dropped when the handle goes.
struct CallbackContext {
  std::shared_ptr<Completion> completion;
};

// The status callback of every request (its context a CallbackContext, deleted with the handle).
void CALLBACK on_status(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID info, DWORD length);

}  // namespace qlm::platform::windows::winhttp
