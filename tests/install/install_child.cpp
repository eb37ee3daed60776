// A launcher's base install in a process of its own, for the test that kills it (SIGKILL,
// TerminateProcess) in the middle of a run and starts it again: it continues a pending install
// (or starts one) from an open module session, waits for the run's end and prints its state.
//   qlm_install_child NEWS_BASE SOCIAL_BASE DATA_DIR GAME_DIR [BYTES_PER_SECOND]
// The test authority comes from QLM_CA_BUNDLE, as for the launcher's own module clients.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "game_modules/module_support.hpp"
#include "install/base/base_file_source.hpp"
#include "install/base/base_install_job.hpp"
#include "install/recording_host.hpp"
#include "platform/http/http_client.hpp"
#include "support/system_roots.hpp"

int main(int argc, char** argv) {
  using namespace qlm;
  if (argc != 5 && argc != 6) return 2;
  test::settle_system_roots();  // before anything the test may kill it in
  const std::filesystem::path data = argv[3], game = argv[4];
  auto issuer = std::make_shared<game_modules::testing::ScriptedIssuer>();
  issuer->sign_in("acc-1");
  platform::HttpClientOptions options;
  options.user_agent = "QUILLMOR-Launcher/0.0.68";
  options.ca_bundle = std::getenv("QLM_CA_BUNDLE");
  auto client = platform::HttpClient::create(std::move(options));
  if (!client) return 3;
  // The run starts from a module session already open, as a signed-in launcher's does: on a loaded
  // machine the first exchange can pass its time limit, and a session that failed one waits
  // minutes before the next, so a new one asks again.
  std::shared_ptr<game_modules::ModuleSession> session;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(45);
  for (;;) {
    session = std::make_shared<game_modules::ModuleSession>(issuer);
    if (session->obtain_module_credential(argv[2], "gravewind")) break;
    if (std::chrono::steady_clock::now() > until) {
      std::cout << "no module session" << std::endl;
      return 5;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  auto host = std::make_shared<test::RecordingHost>(data);
  if (argc == 6) host->limit = std::strtoull(argv[5], nullptr, 10);
  host->source = std::make_shared<install::BaseFileSource>(argv[1], argv[2], session, *client);
  auto job = std::make_shared<install::BaseInstallJob>(host);
  const auto pending = host->load_state();
  auto started = job->start_base_install(false, pending ? std::filesystem::path(pending->game_dir) : game,
                                         pending.has_value());
  if (!started) {
    std::cout << started.error().text() << std::endl;
    return 4;
  }
  std::cout << "started" << std::endl;
  while (!job->settled()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const auto last = job->base_install_snapshot();
  std::cout << (last && last->state == install::InstallState::done ? "done"
                : last                                             ? last->error.value_or("stopped")
                                                                   : "none")
            << std::endl;
  return 0;
}
