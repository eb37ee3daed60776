#pragma once
// What every answer of the headless host carries, and how its bytes go out.
#include <string>
#include <string_view>

#include <httplib.h>

namespace qlm::fw::headless {

// Headers of every answer: nothing of it is read by or shown inside another origin's page.
void guard_answer(httplib::Response& res);

// Whether an Accept-Encoding header takes Brotli ("br", not "br;q=0").
bool accepts_brotli(std::string_view header);

// Bytes answered as they are: a body of known length goes out without the listener compressing it
// again (it would compress every answer anew, the largest script for seconds). Not for a command's
// answer: a body of known length is dropped once the listener stops, and a command may close its
// own window.
void send_as_is(httplib::Response& res, std::string body, const std::string& type);
// The same for bytes that outlive the answer (the interface's assets).
void send_as_is(httplib::Response& res, std::string_view stored, const std::string& type);

}  // namespace qlm::fw::headless
