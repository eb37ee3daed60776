#pragma once
// The user's preferred interface languages as the system names them, most preferred first.
// Linux stand-in for the Windows preferred-UI-languages query: the entries of LANGUAGE
// (colon-separated, at most 16), then the messages locale (LC_ALL, else LC_MESSAGES, else LANG)
// when the list does not already hold it (ASCII case ignored). Raw names, e.g. "de_DE.UTF-8".
#include <string>
#include <vector>

namespace qlm::platform {

std::vector<std::string> system_ui_locale();

}  // namespace qlm::platform
