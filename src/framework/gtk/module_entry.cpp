// The entry of the GTK backend's module.
#include "framework/backend_module.hpp"
#include "framework/gtk/gtk_backend.hpp"

extern "C" __attribute__((visibility("default"))) qlm::fw::BackendModuleResult qlm_backend_module_create() {
  auto gtk = qlm::fw::gtk::GtkBackend::create();
  if (!gtk) return std::unexpected(gtk.error());
  return std::unique_ptr<qlm::fw::Backend>(std::move(*gtk));
}
