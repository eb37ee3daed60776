// The tests' fake services as one standalone process, for tests that drive the real launcher from
// outside (the browser tests). It prints one JSON line, also written to --ready FILE when given:
//   {"control": "http://127.0.0.1:P", "caBundle": "PATH", "services": {"account": "https://127.0.0.1:Q", ...}}
// and serves until SIGTERM or SIGINT. Point the launcher at it with QLM_ACCOUNT_URL and
// QLM_CA_BUNDLE; script it through the control routes (control_server.hpp, and below). Another
// service joins by being built here and registered with add_service and its own routes.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "control_server.hpp"
#include "fakes/account_profile_service.hpp"
#include "fakes/card_provider_service.hpp"
#include "fakes/game_backend.hpp"
#include "fakes/module_service.hpp"
#include "overlay/signed_feed.hpp"
#include "fakes/pay_service.hpp"
#include "fakes/test_certificates.hpp"

using qlm::fakes::AccountProfileFake;
using qlm::fakes::network::ControlAnswer;
using qlm::fakes::network::ControlServer;

namespace {

void account_routes(ControlServer& control, AccountProfileFake& account) {
  // {"email","password","accountId","verified"=true,"mfaMethods"=[]}
  control.add_route("account", "players", [&account](const nlohmann::json& b) {
    if (!b.contains("email") || !b.contains("password") || !b.contains("accountId"))
      return ControlAnswer{400, {{"error", "email, password and accountId are needed"}}};
    account.add_player(b["email"].get<std::string>(), b["password"].get<std::string>(),
                       b["accountId"].get<std::string>(), b.value("verified", true),
                       b.value("mfaMethods", std::vector<std::string>{}));
    return ControlAnswer{200, nullptr};
  });
  // {"policy": {"always_required": [...], "cutover_window": bool} | null}
  control.add_route("account", "captcha-policy", [&account](const nlohmann::json& b) {
    auto policy = b.value("policy", nlohmann::json());
    account.set_captcha_policy(policy.is_null() ? std::nullopt : std::optional<nlohmann::json>(policy));
    return ControlAnswer{200, nullptr};
  });
  // {"accountId", "fields": {service field: value}}
  control.add_route("account", "profile", [&account](const nlohmann::json& b) {
    account.patch_profile(b.value("accountId", std::string()), b.value("fields", nlohmann::json::object()));
    return ControlAnswer{200, nullptr};
  });
  // {"names": [...]}
  control.add_route("account", "taken-names", [&account](const nlohmann::json& b) {
    account.set_taken_names(b.value("names", std::set<std::string>{}));
    return ControlAnswer{200, nullptr};
  });
  // {"deviceId"}: the device a launch ticket is issued for (the launcher refuses another's).
  control.add_route("account", "ticket-device", [&account](const nlohmann::json& b) {
    account.set_ticket_device_id(b.value("deviceId", std::string()));
    return ControlAnswer{200, nullptr};
  });
  control.add_route("account", "expire-access-tokens", [&account](const nlohmann::json&) {
    account.expire_access_tokens();
    return ControlAnswer{200, nullptr};
  });
}

std::string read_whole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The module host: news, the module session and the base-game files of the tiny test build.
void module_routes(ControlServer& control, qlm::fakes::ModuleServiceFake& modules) {
  control.add_route("modules", "revoke-access-tokens", [&modules](const nlohmann::json&) {
    modules.revoke_access_tokens();
    return ControlAnswer{200, nullptr};
  });
  // {"sha256", "status", "retryAfter"?}, {"sha256", "stallMs", "afterBytes"?} or {"sha256",
  // "trickleBytes", "trickleMs"}: the next request of that base-game file fails, stalls or moves
  // slowly (faults queue up, one per request).
  control.add_route("modules", "base-fault", [&modules](const nlohmann::json& b) {
    const std::string sha = b.value("sha256", std::string());
    if (b.contains("trickleBytes")) {
      modules.base_shelf().fault(sha, qlm::fakes::FileShelf::trickle(b["trickleBytes"].get<std::uint64_t>(),
                                                                     std::chrono::milliseconds(b.value("trickleMs", 100))));
    } else if (b.contains("status")) {
      modules.base_shelf().fault(sha, qlm::fakes::FileShelf::status(b["status"].get<int>(), b.value("retryAfter", std::string())));
    } else {
      modules.base_shelf().fault(sha, qlm::fakes::FileShelf::stall_at(b.value("afterBytes", 0ull),
                                                                      std::chrono::milliseconds(b.value("stallMs", 1000))));
    }
    return ControlAnswer{200, nullptr};
  });
  // {"channel": "stable" | "beta" | "dev" | null}: what the policy answers the signed-in account.
  control.add_route("modules", "policy-channel", [&modules](const nlohmann::json& b) {
    const auto channel = b.value("channel", nlohmann::json());
    modules.set_policy_channel(channel.is_string() ? std::optional(channel.get<std::string>()) : std::nullopt);
    return ControlAnswer{200, nullptr};
  });
  // {"channel"="stable", "sequence", "minimumSequence"=1, "tag", "standInStarter"=false}: an
  // overlay release with the tests' keys becomes the channel's current one; answers its files'
  // paths and digests. With standInStarter its starter program is the stand-in game, which Play
  // can really start.
  control.add_route("modules", "overlay-release", [&modules](const nlohmann::json& b) {
    if (!b.contains("sequence")) return ControlAnswer{400, {{"error", "sequence is needed"}}};
    const std::string channel = b.value("channel", std::string("stable"));
    const auto sequence = b["sequence"].get<std::uint64_t>();
    auto files_of_release = qlm::test::release_files(b.value("tag", std::to_string(sequence)));
    if (b.value("standInStarter", false)) {
      for (auto& f : files_of_release)
        if (f.role == "STARTER") f.content = read_whole(QLM_DEMO_GAME);
    }
    const auto release = qlm::test::sign_release(channel, sequence, b.value("minimumSequence", 1ull), files_of_release);
    nlohmann::json files = nlohmann::json::array();
    for (const auto& f : release.files) {
      modules.overlay_shelf().add(f.content);
      files.push_back({{"path", f.path}, {"sha256", qlm::test::content_sha(f.content)}});
    }
    modules.publish_feed_document("/guard-manifests/" + channel + "/windows-x86_64/" + std::to_string(sequence), release.guard);
    modules.publish_feed_document("/overlay/" + channel + "/windows-x86_64", release.envelope);
    return ControlAnswer{200, {{"files", files}}};
  });
  // {"sha256", "status"}: the next request of that overlay file fails.
  control.add_route("modules", "overlay-fault", [&modules](const nlohmann::json& b) {
    modules.overlay_shelf().fault(b.value("sha256", std::string()), qlm::fakes::FileShelf::status(b.value("status", 500)));
    return ControlAnswer{200, nullptr};
  });
}

// The payment service: valid records to start from, and standing answers that change what a
// route answers from now on (a payment that becomes paid, a balance that grows).
void pay_routes(ControlServer& control, qlm::fakes::PayServiceFake& pay) {
  // {"id"?}: the fake's PIX charge record (its BR Code included), for a test to alter.
  control.add_route("pay", "pix-payment", [](const nlohmann::json& b) {
    return ControlAnswer{200, qlm::fakes::PayServiceFake::pix_payment(b.value("id", std::string(qlm::fakes::PayServiceFake::payment_id)))};
  });
  // {"method", "path", "status", "body"}
  control.add_route("pay", "answer", [&pay](const nlohmann::json& b) {
    if (!b.contains("path") || !b.contains("body")) return ControlAnswer{400, {{"error", "path and body are needed"}}};
    pay.answer(b.value("method", std::string("GET")), b["path"].get<std::string>(), b.value("status", 200), b["body"]);
    return ControlAnswer{200, nullptr};
  });
}

}  // namespace

int main(int argc, char** argv) {
  std::string ready_file;
  std::string web_url = "https://quillmor.net";
  std::string base_build = QLM_TEST_BUILD_FOLDER;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--ready") ready_file = argv[i + 1];
    else if (flag == "--web-url") web_url = argv[i + 1];
    else if (flag == "--base-build") base_build = argv[i + 1];
    else {
      std::cerr << "usage: qlm_fake_network [--ready FILE] [--web-url URL] [--base-build DIR]\n";
      return 2;
    }
  }
  // Wait for the end signal in this thread only; the services' threads never see it.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGINT);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);

  AccountProfileFake account(web_url);
  ControlServer control;
  control.add_service("account", account);
  account_routes(control, account);
  // A local server's game backend (status, policy, realm directory, presence): scripted through
  // the generic routes with {"service": "gameBackend"}.
  qlm::fakes::GameBackendFake game_backend;
  control.add_service("gameBackend", game_backend);
  // The payment service: it takes the one service-access token the account fake hands out, and is
  // scripted through the generic routes with {"service": "pay"}.
  qlm::fakes::PayServiceFake pay;
  pay.accept_token("eyJhbGciOiJFZERTQSJ9.eyJzdWIiOiJhIn0.c2ln");
  control.add_service("pay", pay);
  // The card provider's SDK stand-in: {"service": "cardProvider"}.
  qlm::fakes::CardProviderFake card_provider;
  control.add_service("cardProvider", card_provider);
  // The game's module host (QLM_MODULE_URL): scripted through the generic routes with
  // {"service": "modules"} and its own routes above; it serves the test build's files.
  qlm::fakes::ModuleServiceFake modules;
  modules.serve_base_build(std::filesystem::path(base_build) / "files.json", std::filesystem::path(base_build) / "files");
  control.add_service("modules", modules);
  module_routes(control, modules);
  pay_routes(control, pay);
  const std::string control_url = control.start();

  const nlohmann::json ready{{"control", control_url},
                             {"caBundle", qlm::fakes::test_certificates().ca_bundle.string()},
                             {"services",
                              {{"account", account.base_url()},
                               {"gameBackend", game_backend.base_url()},
                               {"modules", modules.module_origin()},
                               {"pay", pay.base_url()},
                               {"cardProvider", card_provider.base_url()}}}};
  if (!ready_file.empty()) {
    const std::string partial = ready_file + ".part";
    std::ofstream(partial) << ready.dump() << '\n';
    std::rename(partial.c_str(), ready_file.c_str());
  }
  std::cout << ready.dump() << std::endl;

  int received = 0;
  sigwait(&ending, &received);
  control.stop();
  card_provider.stop();
  modules.stop();
  pay.stop();
  game_backend.stop();
  account.stop();
  return 0;
}
