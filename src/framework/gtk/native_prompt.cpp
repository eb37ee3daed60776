/*
 * Opens a native GTK dialog, a folder chooser or a message with the request's buttons, and hands
 * its outcome to a callback without blocking. One heap-allocated state travels through the signal
 * handlers and belongs to the dialog. A message button counts only once the dialog has been the
 * active window long enough, measured by a timer that the first map event starts. A response and
 * an outside destruction both check the same flag, so the callback runs once.
 */
#include "framework/gtk/native_prompt.hpp"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

#include "framework/foreground_clock.hpp"

namespace qlm::fw::gtk {
namespace {

constexpr auto kRequiredForeground = std::chrono::milliseconds(1500);
// Shorter than the clock's half-second cap on a step, so ticks that come on time count in full.
constexpr guint kTickMs = 200;

struct PromptState {
  PromptRequest request;
  std::function<void(PromptAnswer)> done;
  GtkWidget* dialog = nullptr;
  ForegroundClock clock;
  bool mapped = false;
  guint timer = 0;
  // Set before the callback runs; GtkBackend::prompt fulfils a promise there, and a second
  // set_value would throw.
  bool finished = false;
};

// The order matters: the flag is set first because destroying the dialog emits "destroy", whose
// handler would otherwise answer as cancelled. The callback is moved out beforehand since the
// state may be gone afterwards.
void finish(PromptState* s, PromptAnswer answer) {
  if (s->finished) return;
  s->finished = true;
  if (s->timer) g_source_remove(s->timer);
  s->timer = 0;
  auto done = std::move(s->done);
  gtk_widget_destroy(s->dialog);  // frees the state through its destroy notify
  done(std::move(answer));
}

gboolean on_tick(gpointer data) {
  auto* s = static_cast<PromptState*>(data);
  s->clock.tick(gtk_window_is_active(GTK_WINDOW(s->dialog)));
  return G_SOURCE_CONTINUE;
}

gboolean on_map(GtkWidget*, GdkEvent*, gpointer data) {
  auto* s = static_cast<PromptState*>(data);
  // A dialog can be mapped again; a second timer would overwrite the first one's id, leaving that
  // one running on freed state.
  if (!s->mapped) {
    s->mapped = true;
    s->clock.tick(gtk_window_is_active(GTK_WINDOW(s->dialog)));
    s->timer = g_timeout_add(kTickMs, &on_tick, s);
  }
  return FALSE;
}

void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* s = static_cast<PromptState*>(data);
  PromptAnswer answer;
  // Button responses are indexes from 0, while GTK's own, such as closing the window, are negative
  // and leave the answer empty.
  if (response >= 0 && static_cast<std::size_t>(response) < s->request.buttons.size()) {
    s->clock.press(gtk_window_is_active(GTK_WINDOW(dialog)));
    // The press adds the time since the last tick: active from mapping and pressed at 1450 ms, the
    // clock holds 1400 + 50, under 1500, so the dialog closes with an empty answer.
    if (s->clock.accumulated() >= kRequiredForeground) {
      answer.button = s->request.buttons[response].id;
      // The prompt slot applies the same rule again from this figure.
      answer.foreground_time = std::chrono::duration_cast<std::chrono::milliseconds>(s->clock.accumulated());
    }
  }
  finish(s, std::move(answer));
}

void on_folder_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* s = static_cast<PromptState*>(data);
  PromptAnswer answer;
  if (response == GTK_RESPONSE_ACCEPT) {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    // A local folder as a path; anything else as the address the chooser gives.
    if (char* path = gtk_file_chooser_get_filename(chooser)) {
      answer.folder = path;
      g_free(path);
    } else if (char* uri = gtk_file_chooser_get_uri(chooser)) {
      answer.folder = uri;
      g_free(uri);
    }
  }
  finish(s, std::move(answer));
}

}  // namespace

void open_native_prompt(const PromptRequest& request, GtkWindow* owner,
                        std::function<void(PromptAnswer)> done) {
  auto* s = new PromptState;
  s->request = request;
  s->done = std::move(done);
  if (request.kind == PromptRequest::Kind::folder) {
    s->dialog =
        gtk_file_chooser_dialog_new(request.title.c_str(), owner, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
                                    "_Cancel", GTK_RESPONSE_CANCEL, "_Select", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(s->dialog), FALSE);
    g_signal_connect(s->dialog, "response", G_CALLBACK(&on_folder_response), s);
  } else {
    // Markup is off: the texts are shown exactly as given.
    s->dialog = gtk_message_dialog_new(owner, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_WARNING,
                                       GTK_BUTTONS_NONE, "%s", request.title.c_str());
    if (!request.body.empty()) {
      gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(s->dialog), "%s", request.body.c_str());
    }
    // The index serves as the response id, which on_message_response uses to find the button
    // again.
    for (std::size_t i = 0; i < request.buttons.size(); ++i) {
      gtk_dialog_add_button(GTK_DIALOG(s->dialog), request.buttons[i].label.c_str(), static_cast<gint>(i));
    }
    // The last button is the cancelling one; it is also the default, so Enter never confirms.
    if (!request.buttons.empty()) {
      gtk_dialog_set_default_response(GTK_DIALOG(s->dialog), static_cast<gint>(request.buttons.size() - 1));
    }
    g_signal_connect(s->dialog, "response", G_CALLBACK(&on_message_response), s);
  }
  gtk_window_set_modal(GTK_WINDOW(s->dialog), owner != nullptr);
  if (owner) gtk_window_set_transient_for(GTK_WINDOW(s->dialog), owner);
  g_object_set_data_full(G_OBJECT(s->dialog), "qlm-prompt", s,
                         [](gpointer p) { delete static_cast<PromptState*>(p); });
  g_signal_connect(s->dialog, "map-event", G_CALLBACK(&on_map), s);
  // Closed some other way (its owner destroyed): the prompt answers as cancelled.
  g_signal_connect(s->dialog, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* st = static_cast<PromptState*>(data);
                     if (st->finished) return;
                     st->finished = true;
                     // A tick left running would read the state after the dialog has freed it.
                     if (st->timer) g_source_remove(st->timer);
                     st->timer = 0;
                     if (st->done) std::move(st->done)(PromptAnswer{});
                   }),
                   s);
  gtk_widget_show_all(s->dialog);
  gtk_window_present(GTK_WINDOW(s->dialog));
}

}  // namespace qlm::fw::gtk
