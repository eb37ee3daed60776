#pragma once
// Native prompts as GTK dialogs, modal to their owner window: a message dialog with the request's
// buttons, or a folder chooser. A button press counts only after the dialog has been the active
// window for 1.5 seconds, measured from its first map; an earlier press answers as a cancel.
#include <gtk/gtk.h>

#include <functional>

#include "framework/prompt.hpp"

namespace qlm::fw::gtk {

// Builds and shows the dialog (main thread); `done` runs once, on the main thread, when it closes.
void open_native_prompt(const PromptRequest& request, GtkWindow* owner,
                        std::function<void(PromptAnswer)> done);

}  // namespace qlm::fw::gtk
