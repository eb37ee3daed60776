#pragma once
// The transport's failure texts for WinHTTP's codes.
#include <winsock2.h>
#include <windows.h>

#include <string>

#include "platform/http/http_client.hpp"

namespace qlm::platform::windows::winhttp {

std::string winhttp_error_text(DWORD code);
// A failure before any reply.
HttpError network_error(std::string message);

}  // namespace qlm::platform::windows::winhttp
