/*
 * Shows the backend's native message and folder dialogs and answers them in code. Three threads
 * take part: a worker blocks in prompt, the main thread shows the dialog and receives the
 * response, and the driver waits in ask for one to reach the other. The tests then compare the
 * returned answer with the response they sent.
 */
#include <gtest/gtest.h>

#include <future>

#include "framework_gtk/gtk_hosted_app.hpp"
#include "support/temp_folder.hpp"

namespace qlm {
namespace {

using test::GtkHostedApp;

// The one open dialog, once it is on screen (main thread).
GtkWidget* open_dialog() {
  GtkWidget* found = nullptr;
  // The caller owns the list but not the windows in it, so only the list is freed.
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next) {
    // Dialogs that exist but are not yet mapped are passed over; the result is then null and ask
    // polls again.
    if (GTK_IS_DIALOG(l->data) && gtk_widget_get_mapped(GTK_WIDGET(l->data))) found = GTK_WIDGET(l->data);
  }
  g_list_free(all);
  return found;
}

class GtkPrompt : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.unset("APPDATA");
    env_.set("XDG_CONFIG_HOME", (dir_.path() / "config").string());
    env_.unset("LOCALAPPDATA");
    env_.set("XDG_DATA_HOME", (dir_.path() / "data").string());
  }
  // Asks `request` from a worker thread; `answer` runs on the main thread once the dialog shows.
  fw::PromptAnswer ask(GtkHostedApp& host, const fw::PromptRequest& request, std::chrono::milliseconds wait,
                       const std::function<void(GtkWidget*)>& answer) {
    auto asked = std::async(std::launch::async, [&] { return host.app().backend().prompt(request); });
    GtkWidget* dialog = nullptr;
    EXPECT_TRUE(
        GtkHostedApp::eventually([&] { return (dialog = host.on_main([] { return open_dialog(); })); }));
    // Even this early return waits for the worker, as the future from std::async does so in its
    // destructor.
    if (!dialog) return {};
    std::this_thread::sleep_for(wait);
    host.on_main([&] { answer(dialog); });
    return asked.get();
  }
  test::TempFolder dir_;
  test::EnvGuard env_;
};

// The position of a button is its response number: 0 is "confirm" and 1 is "cancel".
const fw::PromptRequest kQuestion{fw::PromptRequest::Kind::message,
                                  "Trust this realm?",
                                  "Host key abc",
                                  {{"confirm", "Trust"}, {"cancel", "Cancel"}},
                                  "main"};

TEST_F(GtkPrompt, MessageDialogsAreModalToTheirOwnerAndCountOnlyAfterTheForegroundTime) {
  GtkHostedApp::run(GtkHostedApp::with_table({}), [&](GtkHostedApp& host) {
    ASSERT_TRUE(GtkHostedApp::eventually([&] { return host.window() && host.window()->state().visible; }));
    GtkWindow* main = host.window()->gtk_window();

    // A press within the first 1.5 seconds answers as a cancel.
    auto early = ask(host, kQuestion, std::chrono::milliseconds(0), [&](GtkWidget* d) {
      EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(d)), main);
      EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(d)));
      // Response 0 is the confirm button, yet it counts as a cancel because it comes at once.
      gtk_dialog_response(GTK_DIALOG(d), 0);
    });
    EXPECT_TRUE(early.cancelled());

    // 2200 ms leaves a margin of 700 ms over the 1500 ms the dialog must have been in the
    // foreground.
    auto late = ask(host, kQuestion, std::chrono::milliseconds(2200),
                    [](GtkWidget* d) { gtk_dialog_response(GTK_DIALOG(d), 0); });
    ASSERT_TRUE(late.button.has_value());
    EXPECT_EQ(*late.button, "confirm");
    ASSERT_TRUE(late.foreground_time.has_value());
    EXPECT_GE(*late.foreground_time, std::chrono::milliseconds(1500));

    auto second = ask(host, kQuestion, std::chrono::milliseconds(2200),
                      [](GtkWidget* d) { gtk_dialog_response(GTK_DIALOG(d), 1); });
    EXPECT_EQ(second.button.value_or(""), "cancel");

    // The delete event is what closing the dialog by its frame sends.
    auto closed = ask(host, kQuestion, std::chrono::milliseconds(0),
                      [](GtkWidget* d) { gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_DELETE_EVENT); });
    EXPECT_TRUE(closed.cancelled());
  });
}

TEST_F(GtkPrompt, FolderChooserAnswersThePickedFolderOrNothing) {
  const auto games = dir_.path() / "games";
  std::filesystem::create_directories(games);
  GtkHostedApp::run(GtkHostedApp::with_table({}), [&](GtkHostedApp& host) {
    ASSERT_TRUE(GtkHostedApp::eventually([&] { return host.window() && host.window()->state().visible; }));
    const fw::PromptRequest pick{fw::PromptRequest::Kind::folder, "Choose the game folder", "", {}, ""};
    auto cancelled = ask(host, pick, std::chrono::milliseconds(0),
                         [](GtkWidget* d) { gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_CANCEL); });
    EXPECT_TRUE(cancelled.cancelled());

    auto picked = ask(host, pick, std::chrono::milliseconds(300), [&](GtkWidget* d) {
      EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(d)), "Choose the game folder");
      gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(d), games.c_str());
      // The chooser loads the folder on its own; the press comes once it has.
      g_timeout_add(
          800,
          [](gpointer dialog) -> gboolean {
            gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
            return G_SOURCE_REMOVE;
          },
          d);
    });
    ASSERT_TRUE(picked.folder.has_value());
    EXPECT_EQ(std::filesystem::path(*picked.folder), games);
  });
}

}  // namespace
}  // namespace qlm
