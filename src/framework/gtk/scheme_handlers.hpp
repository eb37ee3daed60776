#pragma once
// The web context's private schemes: the application's pages and assets (`qlm`, and each scheme
// the application registered), and the command channel (`ipc`).
#include <webkit2/webkit2.h>

#include <string>

namespace qlm::fw {
class App;
}

namespace qlm::fw::gtk {

class GtkBackend;

// Registers every scheme on `context` (once per context) and marks them with the security manager.
void register_schemes(WebKitWebContext* context, GtkBackend& backend, App& app);

}  // namespace qlm::fw::gtk
