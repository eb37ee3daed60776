#pragma once
// A real application on the GTK backend: its event loop runs on the test's thread, while the
// test's steps run on a driver thread that talks to the page through the web view.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <array>
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "framework/app.hpp"
#include "framework/dispatcher.hpp"
#include "framework/gtk/gtk_backend.hpp"
#include "framework/gtk/web_window.hpp"
#include "framework/plugins/builtin_plugins.hpp"
#include "framework_gtk/blank_check.hpp"
#include "framework_gtk/xvfb_display.hpp"
#include "ui/app_context.hpp"

namespace qlm::test {

inline ui::ContextSettings gtk_test_context_settings() {
  ui::ContextSettings s;
  s.update_host = "updates.invalid";
  s.updater_pubkey = "key";
  s.opener = {"quillmor.test", "https://chat.test", "11", {"21", "22"}, "https://chat.test/invite", "code"};
  return s;
}

class GtkHostedApp {
 public:
  using Driver = std::function<void(GtkHostedApp&)>;

  // Builds the application with `configure` (plug-ins, setup that creates `main`, commands), runs
  // it on this thread and `driver` on another; ends the application when the driver returns.
  static int run(const std::function<void(fw::Builder&)>& configure, Driver driver,
                 const ui::ContextSettings& settings = gtk_test_context_settings()) {
    if (!ensure_display()) {
      ADD_FAILURE() << "Xvfb did not start";
      return -1;
    }
    auto backend = fw::gtk::GtkBackend::create();
    if (!backend) {
      ADD_FAILURE() << backend.error();
      return -1;
    }
    fw::Builder builder;
    configure(builder);
    auto built = builder.build(ui::build_app_context(settings), std::move(*backend));
    if (!built) {
      ADD_FAILURE() << built.error();
      return -1;
    }
    GtkHostedApp host(std::move(*built));
    std::thread driving;
    // The driver starts once the loop runs and setup has made the main window.
    host.app_->post_main([&] {
      driving = std::thread([&] {
        driver(host);
        host.app_->request_exit(0);
      });
    });
    const int code = host.app_->run([](fw::App&, fw::RunEvent&) {});
    if (driving.joinable()) driving.join();
    return code;
  }

  // The plug-ins of the launcher and a setup that creates the main window; `table` as the commands.
  static std::function<void(fw::Builder&)> with_table(std::vector<fw::CommandDecl> table) {
    return [table = std::move(table)](fw::Builder& b) {
      auto dispatcher = std::make_shared<fw::Dispatcher>(table);
      b.plugin(std::make_unique<fw::OpenerPlugin>())
          .plugin(std::make_unique<fw::DialogPlugin>())
          .plugin(std::make_unique<fw::WindowStatePlugin>(std::set<std::string>{"confirm", "card"}))
          .setup([](fw::App& app) -> std::expected<void, std::string> {
            auto w = app.create_window(*app.context().window_decl("main"));
            if (!w) return std::unexpected(w.error());
            return {};
          })
          .invoke_handler([dispatcher](fw::Invocation inv) { return dispatcher->dispatch(std::move(inv)); });
    };
  }

  fw::App& app() { return *app_; }
  std::shared_ptr<fw::gtk::WebWindow> window(const std::string& label = "main") {
    return std::dynamic_pointer_cast<fw::gtk::WebWindow>(app_->window(label));
  }

  // Saves what the web view of `label` draws as a PNG test artefact, from the driver thread; false
  // when it drew nothing, or when the page's content region (the shell's content area, else the
  // whole page) shows only its background: such a picture goes to NAME.blank.png instead, to look
  // at. WebKit's own picture: the X window's pixels stay at the first frame under Xvfb once the
  // page composites, so they miss every later screen.
  bool save_page_picture(const std::filesystem::path& file, const std::string& label = "main") {
    std::filesystem::create_directories(file.parent_path());
    auto box = eval(
        "const m = document.querySelector('main.main') || document.body; const r = m.getBoundingClientRect();"
        "return [r.left, r.top, r.width, r.height, window.innerWidth];",
        label);
    if (!box || !box->is_array() || box->size() != 5) {
      ADD_FAILURE() << "picture " << file.filename() << ": the page's content region is unknown";
      return false;
    }
    struct Request {
      std::filesystem::path file;
      std::array<double, 5> box;
      std::shared_ptr<std::promise<bool>> saved;
    };
    auto saved = std::make_shared<std::promise<bool>>();
    auto done = saved->get_future();
    std::array<double, 5> region{};
    for (std::size_t i = 0; i < 5; ++i) region[i] = (*box)[i].is_number() ? (*box)[i].get<double>() : 0.0;
    app_->post_main([this, label, request = new Request{file, region, saved}] {
      auto w = window(label);
      if (!w) {
        request->saved->set_value(false);
        delete request;
        return;
      }
      webkit_web_view_get_snapshot(
          w->web_view(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
          [](GObject* view, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Request> request(static_cast<Request*>(data));
            cairo_surface_t* picture =
                webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
            bool ok = picture && cairo_image_surface_get_format(picture) == CAIRO_FORMAT_ARGB32;
            if (ok) {
              cairo_surface_flush(picture);
              const int width = cairo_image_surface_get_width(picture);
              const double scale = request->box[4] > 0 ? width / request->box[4] : 1.0;
              const PixelRegion region{
                  static_cast<int>(request->box[0] * scale), static_cast<int>(request->box[1] * scale),
                  static_cast<int>(request->box[2] * scale), static_cast<int>(request->box[3] * scale)};
              const bool content = region_shows_content(cairo_image_surface_get_data(picture),
                                                        cairo_image_surface_get_stride(picture), width,
                                                        cairo_image_surface_get_height(picture), region);
              auto target = request->file;
              if (!content) {
                ADD_FAILURE() << "picture " << request->file.filename() << ": the content region is blank";
                target.replace_extension(".blank.png");
              }
              ok = cairo_surface_write_to_png(picture, target.c_str()) == CAIRO_STATUS_SUCCESS && content;
            }
            if (picture) cairo_surface_destroy(picture);
            request->saved->set_value(ok);
          },
          request);
    });
    return done.wait_for(std::chrono::seconds(20)) == std::future_status::ready && done.get();
  }

  // Runs `fn` on the main thread and waits for it.
  template <typename F>
  auto on_main(F fn) -> decltype(fn()) {
    auto p = std::make_shared<std::promise<decltype(fn())>>();
    auto f = p->get_future();
    app_->post_main([p, fn]() mutable {
      if constexpr (std::is_void_v<decltype(fn())>) {
        fn();
        p->set_value();
      } else {
        p->set_value(fn());
      }
    });
    return f.get();
  }

  // Runs an async function body in the page of `label`; its result as JSON, or the error text.
  std::expected<fw::Json, std::string> eval(const std::string& body, const std::string& label = "main") {
    auto p = std::make_shared<std::promise<std::expected<fw::Json, std::string>>>();
    auto f = p->get_future();
    auto w = window(label);
    if (!w) return std::unexpected("no window " + label);
    app_->post_main([p, w, body] {
      auto* holder = new std::shared_ptr<std::promise<std::expected<fw::Json, std::string>>>(p);
      webkit_web_view_call_async_javascript_function(
          w->web_view(), body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
          [](GObject* view, GAsyncResult* res, gpointer data) {
            auto* h = static_cast<std::shared_ptr<std::promise<std::expected<fw::Json, std::string>>>*>(data);
            GError* error = nullptr;
            JSCValue* value =
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), res, &error);
            if (!value) {
              (*h)->set_value(std::unexpected(error ? error->message : "no value"));
              if (error) g_error_free(error);
            } else {
              fw::Json j = nullptr;
              if (!jsc_value_is_undefined(value)) {
                char* text = jsc_value_to_json(value, 0);
                j = fw::Json::parse(text ? text : "null", nullptr, false);
                g_free(text);
              }
              g_object_unref(value);
              (*h)->set_value(std::move(j));
            }
            delete h;
          },
          holder);
    });
    if (f.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
      return std::unexpected("timed out");
    return f.get();
  }

  // Waits until the page of `label` has loaded with its bridge.
  bool wait_for_page(const std::string& label = "main") {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < until) {
      auto r = eval("return document.readyState === 'complete' && !!window.__QLM_BRIDGE__;", label);
      if (r && *r == true) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  // Waits until the page of `label` has rendered an element matching `selector` (the screens
  // render after the load, later still on a loaded machine).
  bool wait_for_element(const std::string& selector, const std::string& label = "main") {
    const auto script = "return document.querySelector(" + fw::Json(selector).dump() + ") !== null;";
    return eventually(
        [&] {
          auto r = eval(script, label);
          return r && *r == true;
        },
        60);
  }

  // Waits until the JavaScript `condition` holds on the page of `label`.
  bool until(const std::string& condition, int seconds = 20, const std::string& label = "main") {
    const auto script = "return !!(" + condition + ");";
    return eventually(
        [&] {
          auto r = eval(script, label);
          return r && *r == true;
        },
        seconds);
  }

  // Saves the window of `label` as the PNG artefact `name` once the page has settled (WebKit
  // repaints the layers under a dialog some frames late); answers whether a picture with
  // something in it was saved.
  bool picture(const std::filesystem::path& folder, const std::string& name,
               const std::string& label = "main") {
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    return save_page_picture(folder / name, label);
  }

  // Polls `pred` (on this thread) for up to `seconds`.
  static bool eventually(const std::function<bool()>& pred, int seconds = 30) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
      if (pred()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return pred();
  }

 private:
  explicit GtkHostedApp(std::unique_ptr<fw::App> app) : app_(std::move(app)) {}
  std::unique_ptr<fw::App> app_;
};

}  // namespace qlm::test
