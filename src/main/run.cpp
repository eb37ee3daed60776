#include "main/run.hpp"

#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "app/app_data_dir.hpp"
#include "app/exit_sequence.hpp"
#include "app/install_lock.hpp"
#include "app/log_text.hpp"
#include "app/log_writer.hpp"
#include "app/second_instance.hpp"
#include "app/setup_app.hpp"
#include "commands/app_captcha_host.hpp"
#include "commands/command_table.hpp"
#include "downloads/download_manager.hpp"
#include "framework/app.hpp"
#include "framework/dispatcher.hpp"
#include "framework/plugins/builtin_plugins.hpp"
#include "game_modules/gamename_state.hpp"
#include "game_modules/library_state.hpp"
#include "game_modules/module_session.hpp"
#include "game_modules/modules_state.hpp"
#include "game_modules/social_state.hpp"
#include "install/base/base_install_items.hpp"
#include "install/game_files/game_files_check.hpp"
#include "launch/graphics/graphics_settings.hpp"
#include "launch/guard_loop/guard_loop.hpp"
#include "main/backend_choice.hpp"
#include "main/teardown_bound.hpp"
#include "main/wiring.hpp"
#include "overlay/update_state.hpp"
#include "overlay/update_threads.hpp"
#include "pay/card_page.hpp"
#include "pay/card_profiles.hpp"
#include "pay/card_sessions.hpp"
#include "pay/card_window.hpp"
#include "pay/pay_state.hpp"
#include "pay/qlmid_pay_bridge.hpp"
#include "pay/spend_confirm_broker.hpp"
#include "platform/named_thread.hpp"
#include "platform/process_start.hpp"
#include "platform/settings/launcher_settings.hpp"
#include "platform/settings/service_settings.hpp"
#include "qlmid/account_client.hpp"
#include "servers/server_list_file.hpp"
#include "servers/server_resolution.hpp"
#include "ui/app_context.hpp"
#include "updates/launcher_update_record.hpp"
#include "updates/runtime_prefetch.hpp"

namespace qlm::main {
namespace {

constexpr std::size_t kContextStack = 8 * 1024 * 1024;

std::string host_of(const std::string& url) {
  auto start = url.find("://");
  start = start == std::string::npos ? 0 : start + 3;
  return url.substr(start, url.find_first_of("/?#", start) - start);
}

ui::ContextSettings context_settings() {
  const auto services = platform::service_settings();
  const auto launcher = platform::launcher_settings();
  ui::ContextSettings s;
  s.update_host = host_of(services.content_url);
  s.updater_pubkey = launcher.updater_pubkey;
  s.update_installer = launcher.update_installer;
  s.opener.site_domain = host_of(services.web_url);
  s.opener.chat_web = launcher.chat_web;
  s.opener.chat_server_id = launcher.chat_server_id;
  s.opener.chat_channel_ids = launcher.chat_channel_ids;
  s.opener.chat_invite_web = launcher.chat_invite_web;
  s.opener.chat_invite_code = launcher.chat_invite_code;
  return s;
}

void* build_context_on_thread(void* out) {
  platform::name_this_thread("qlm-context");
  auto* slot = static_cast<std::optional<fw::AppContext>*>(out);
  try {
    slot->emplace(ui::build_app_context(context_settings()));
  } catch (...) {
    slot->reset();
  }
  return nullptr;
}

// The context is built on a thread with an 8 MiB stack, never on the main thread's stack.
std::optional<fw::AppContext> build_context() {
  std::optional<fw::AppContext> context;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextStack);
  pthread_t thread;
  if (pthread_create(&thread, &attr, build_context_on_thread, &context) != 0) {
    pthread_attr_destroy(&attr);
    std::cerr << "unable to create thread with 8MiB stack\n";
    std::exit(101);
  }
  pthread_attr_destroy(&attr);
  pthread_join(thread, nullptr);
  return context;
}

[[nodiscard]] std::expected<void, std::string> setup_launcher(fw::App& app, const app::SetupPlan& plan) {
  app.set_log_sink([](std::string_view line) {
    app::append_launcher_log(line);
    // The console's copy is the log's own line: one line, no secret.
    std::cerr << "[launcher] " << app::sanitize_log_text(app::redact_log_secrets(line)) << "\n";
  });
  return app::setup_app(app, plan);
}

// A close request from outside (another launcher closing this one before an update, or the
// session ending) closes the windows as their close buttons would, so the run events decide:
// with no game running the launcher ends through its exit sequence.
class CloseOnTerm {
 public:
  CloseOnTerm() {
    platform::watch_close_requests([this] {
      std::lock_guard lock(mutex_);
      if (!app_) return;
      fw::App* a = app_;
      a->post_main([a] {
        for (const auto& label : a->window_labels())
          if (auto w = a->window(label)) (void)w->close();
      });
    });
  }
  void attach(fw::App* a) {
    std::lock_guard lock(mutex_);
    app_ = a;
  }

 private:
  std::mutex mutex_;
  fw::App* app_ = nullptr;
};

// The managed states of the subsystems built so far, in their places of the fixed order: the
// account state is built first, the payment state is built from it and registered before it.
void fill_subsystem_states(app::SetupPlan& plan) {
  auto account = std::make_shared<std::shared_ptr<qlmid::QlmId>>();
  auto session = std::make_shared<std::shared_ptr<game_modules::ModuleSession>>();
  auto social = std::make_shared<std::shared_ptr<game_modules::SocialState>>();
  plan.states.before([account, session, social](fw::App& app) {
    *account = commands::make_account_state(app);
    // The module session is built over the account state, the social and game-name states over
    // that one session; sign-out resets the session, then the social lists.
    *session = game_modules::new_module_session(*account);
    *social = game_modules::new_social_state(*session);
  });
  plan.states.fill("SocialState", [social](fw::App& app) {
    app.states().manage<game_modules::SocialState>(*social, "SocialState");
  });
  plan.states.fill("GameNameState", [session](fw::App& app) {
    app.states().manage<game_modules::GameNameState>(std::make_shared<game_modules::GameNameState>(*session),
                                                     "GameNameState");
  });
  plan.states.fill("ModuleSession", [session](fw::App& app) {
    app.states().manage<game_modules::ModuleSession>(*session, "ModuleSession");
  });
  plan.states.fill("PayState", [account](fw::App& app) {
    app.states().manage<pay::PayState>(pay::new_pay_client(std::make_shared<pay::QlmIdPayBridge>(*account),
                                                           pay::pay_client_options_from_settings()),
                                       "PayState");
  });
  plan.states.fill("SpendConfirmBroker", [](fw::App& app) {
    app.states().manage<pay::SpendConfirmBroker>(std::make_shared<pay::SpendConfirmBroker>(),
                                                 "SpendConfirmBroker");
  });
  plan.states.fill("CardSessions", [](fw::App& app) {
    app.states().manage<pay::CardSessions>(std::make_shared<pay::CardSessions>(), "CardSessions");
  });
  plan.remove_stale_card_profiles = [](fw::App& app) { pay::remove_stale_card_profiles(app); };
  plan.states.fill("QlmId",
                   [account](fw::App& app) { app.states().manage<qlmid::QlmId>(*account, "QlmId"); });
  plan.states.fill("LibraryState", [](fw::App& app) {
    app.states().manage<game_modules::LibraryState>(game_modules::new_library_state(), "LibraryState");
  });
  // Built before the update controller and the base-install items, which register with it.
  plan.states.fill("DownloadManager", [](fw::App& app) {
    app.states().manage<downloads::DownloadManager>(downloads::new_downloads_state(), "DownloadManager");
  });
  // Built over the queue, with which it registers the game-update item; its scheduler starts
  // once the base install's queue items stand, so its first pass sees the whole queue.
  plan.states.fill("UpdateState", [](fw::App& app) {
    auto downloads = app.states().get<downloads::DownloadManager>();
    auto update = overlay::new_update_state(app, downloads);
    app.states().manage<overlay::UpdateState>(update, "UpdateState");
    wire_update_controller_slots(update);
  });
  plan.start_update_scheduler = [](fw::App& app) {
    auto update = app.states().get<overlay::UpdateState>();
    auto downloads = app.states().get<downloads::DownloadManager>();
    if (update && downloads) overlay::start_update_scheduler(update->controller, downloads);
  };
  plan.states.fill("ModulesState", [](fw::App& app) {
    app.states().manage<game_modules::ModulesState>(game_modules::new_modules_state(), "ModulesState");
  });
}

// The server list: the start-up pass returns the selection to the official server (its outcome
// is ignored).
void fill_server_steps(app::SetupPlan& plan) {
  plan.migrate_servers_file = [](fw::App&) { (void)servers::migrate_servers_file(); };
}

// The game installation: the base install's queue items once the download queue stands and the
// game-file check ahead of the first Play.
void fill_install_steps(app::SetupPlan& plan) {
  plan.base_install_items = [](fw::App& app) {
    if (auto downloads = app.states().get<downloads::DownloadManager>())
      install::create_base_install_items(app, downloads);
  };
  plan.game_files_warm_up = [](fw::App&) {
    const auto selected = servers::active_server();
    if (selected.game_exe && selected.game_exe->has_parent_path())
      install::spawn_game_files_warm_up(selected.game_exe->parent_path());
  };
}

// The game process layer: the frame's slots (filled in the wiring file), the game-run notifier
// over this application, the guard loop, and the finish of a graphics save a kill cut short.
void fill_game_process_steps(app::SetupPlan& plan) {
  wire_frame_slots();
  plan.set_game_run_notifier = [](fw::App& app) { wire_game_run_notifier(app); };
  plan.start_guard_loop = [](fw::App& app) { launch::start_guard_loop(app); };
  plan.finish_graphics_save = [](fw::App&) { launch::finish_graphics_save_at_start(); };
}

// The runtime and launcher updates: the report on the last launcher update and the start-up
// prefetch of the server runtime.
void fill_update_steps(app::SetupPlan& plan) {
  plan.launcher_update_record_at_start = [](fw::App& app) { updates::launcher_update_record_at_start(app); };
  plan.runtime_prefetch_task = [](fw::App& app) { updates::runtime_prefetch_task(app); };
}

}  // namespace

std::shared_ptr<app::SetupPlan> launcher_setup_plan(const std::vector<std::string>& args) {
  auto plan = std::make_shared<app::SetupPlan>(app::default_setup_plan(
      args.empty() ? std::vector<std::string>{} : std::vector<std::string>(args.begin() + 1, args.end())));
  fill_server_steps(*plan);
  fill_subsystem_states(*plan);
  fill_install_steps(*plan);
  fill_game_process_steps(*plan);
  fill_update_steps(*plan);
  return plan;
}

void configure_builder(fw::Builder& builder, std::shared_ptr<const fw::Dispatcher> dispatcher,
                       std::vector<std::string> args) {
  std::string channel;
  if (!args.empty()) channel = app::instance_channel_path(app::kApplicationIdentifier);
  auto plan = launcher_setup_plan(args);
  builder
      .plugin(std::make_unique<fw::SingleInstancePlugin>(&app::on_second_instance, std::move(channel),
                                                         std::move(args)))
      .plugin(std::make_unique<fw::OpenerPlugin>())
      .plugin(std::make_unique<fw::DialogPlugin>())
      .plugin(std::make_unique<fw::WindowStatePlugin>(std::set<std::string>{"confirm", "card"}))
      .plugin(std::make_unique<fw::UpdaterPlugin>())
      .setup([plan](fw::App& app) { return setup_launcher(app, *plan); })
      .register_uri_scheme(std::string(pay::kCardScheme), &pay::serve_card_page)
      .invoke_handler([dispatcher](fw::Invocation inv) { return dispatcher->dispatch(std::move(inv)); });
}

int run(std::vector<std::string> args) {
  // Lives to the end of the process: its thread may still wake after run returns.
  static CloseOnTerm* close_on_term = new CloseOnTerm();
  fw::Builder builder;
  configure_builder(builder, std::make_shared<fw::Dispatcher>(commands::command_table()), std::move(args));

  auto context = build_context();
  if (!context) {
    std::cerr << "the generated application context failed during its creation\n";
    return 101;
  }
  auto backend = choose_backend();
  if (!backend) {
    std::cerr << "[launcher] " << backend.error() << "\n";
    return 101;
  }
  auto app = builder.build(std::move(*context), std::move(*backend));
  if (!app) {
    std::cerr << "[launcher] the application cannot be built: " << app.error() << "\n";
    return 101;
  }
  close_on_term->attach(app->get());
  const int code = (*app)->run([](fw::App& a, fw::RunEvent& event) {
    app::on_run_event(a, event);
    // An exit that goes ahead ends the process within the teardown bound from here on.
    if (event.kind == fw::RunEvent::Kind::exit_requested && !event.prevent_exit)
      arm_teardown_bound(event.exit_code.value_or(0));
  });
  arm_teardown_bound(code);
  close_on_term->attach(nullptr);
  // Command tasks use the application and its command table: they end before either goes away.
  fw::TaskRuntime::shared().shutdown();
  return code;
}

}  // namespace qlm::main
