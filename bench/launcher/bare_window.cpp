// The floor the launcher's GTK window is measured against: one GTK window with one web view and a
// small page, painted as the launcher paints (no hardware acceleration, frames handed over in
// shared memory, not as DMA-BUF buffers), and nothing else: WebKitGTK's own defaults. The page
// holds a button of the sign-in screen's blue, so `qlm_window_probe` tells when it is painted.
//
//   qlm_bare_window [TITLE]   (on $DISPLAY; ends on SIGTERM or when its window is closed)
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace {

constexpr const char* kPage = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>floor</title>
<style>
  body { margin: 0; background: #030c15; color: #e8eef5; font: 15px sans-serif;
         display: grid; place-items: center; height: 100vh; }
  form { display: grid; gap: 12px; width: 360px; padding: 32px; background: #0b1a2a; border-radius: 12px; }
  input { padding: 10px; border-radius: 8px; border: 1px solid #24405c; background: #030c15; color: inherit; }
  button { padding: 14px; border: 0; border-radius: 8px; background: #2f6fe4; color: #fff; font-size: 16px; }
</style></head>
<body><form><h1>Sign in</h1><input placeholder="Email"><input type="password" placeholder="Password">
<button type="button">Sign in</button></form></body></html>)";

gboolean quit(gpointer) {
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  if (!gtk_init_check(&argc, &argv)) return 2;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), argc > 1 ? argv[1] : "QUILLMOR floor");
  gtk_window_set_default_size(GTK_WINDOW(window), 1120, 700);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  GtkWidget* view = webkit_web_view_new();
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_unix_signal_add(SIGTERM, quit, nullptr);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
