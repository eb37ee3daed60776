#pragma once
// A request opened, sent with its headers and body, and answered with its reply head; sent again
// when a kept connection was dropped under it.
#include <winsock2.h>
#include <windows.h>
#include <winhttp.h>

#include <expected>
#include <functional>
#include <memory>

#include "platform/http/http_client.hpp"
#include "platform/windows/http/ca_bundle_check.hpp"
#include "platform/windows/http/exchange.hpp"

namespace qlm::platform::windows::winhttp {

// Opens the request and sends it with its headers and body; on success the reply head has
// arrived and is in `exchange.response`.
[[nodiscard]] std::expected<void, HttpError> start(HINTERNET session,
                                                   const std::shared_ptr<windows::CaBundle>& ca_bundle,
                                                   const HttpRequest& request,
                                                   const HttpClientOptions& options, Exchange& exchange,
                                                   const std::function<bool()>* stop);

// A kept connection that its server closed as the request went out ends before any reply (Wine
// reads the end as a malformed reply). A request that changes nothing is then sent again: WinHTTP
// has dropped that connection, and the next try takes another kept one or a new one.
bool dropped_on_a_kept_connection(const HttpRequest& request, Exchange& exchange);

// Every kept connection of a host can have been closed at once (a server's idle limit).
constexpr int kTriesOnKeptConnections = 3;

// Starts the request in `exchange` (made anew for each try) until it is sent and answered, or
// fails otherwise than on a kept connection that was dropped.
template <class MakeExchange>
[[nodiscard]] std::expected<void, HttpError> start_answered(
    HINTERNET session, const std::shared_ptr<windows::CaBundle>& ca_bundle, const HttpRequest& request,
    const HttpClientOptions& options, MakeExchange&& make_exchange, const std::function<bool()>* stop) {
  for (int tried = 1;; ++tried) {
    Exchange& exchange = make_exchange();
    auto started = start(session, ca_bundle, request, options, exchange, stop);
    if (started || tried == kTriesOnKeptConnections || !dropped_on_a_kept_connection(request, exchange))
      return started;
  }
}

}  // namespace qlm::platform::windows::winhttp
