// The tests' fake services as one standalone process, for tests that drive the real launcher from
// outside (the browser tests). It prints one JSON line, also written to --ready FILE when given:
//   {"control": "http://127.0.0.1:P", "caBundle": "PATH", "services": {"account": "https://127.0.0.1:Q",
//   ...}}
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
#include <optional>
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
using qlm::fakes::ModuleServiceFake;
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
  control.add_route("account", "expire-access-tokens", [&account](const nlohmann::json&) {
    account.expire_access_tokens();
    return ControlAnswer{200, nullptr};
  });
  // {"accountId", "entries": [{"game_id", "added_at", "link", "game_account"?}]}
  control.add_route("account", "library", [&account](const nlohmann::json& b) {
    account.set_library(b.value("accountId", std::string()), b.value("entries", nlohmann::json::array()));
    return ControlAnswer{200, nullptr};
  });
}

std::string read_whole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

ModuleServiceFake::Player player_of(const nlohmann::json& b) {
  return {b.value("id", std::string()), b.value("name", std::string()),
          b.value("state", std::string("online")), std::chrono::milliseconds(b.value("acceptsAfterMs", 0))};
}

void module_routes(ControlServer& control, ModuleServiceFake& modules,
                   const std::filesystem::path& stand_in_game) {
  // {"path": "/news", "body": {...} | null, "etag"?, "cacheControl"?}: a null body stops serving it.
  control.add_route("modules", "document", [&modules](const nlohmann::json& b) {
    const std::string below = b.value("path", std::string());
    if (below.empty() || below[0] != '/') return ControlAnswer{400, {{"error", "path is needed"}}};
    const auto body = b.value("body", nlohmann::json());
    if (body.is_null()) {
      modules.clear_document(below);
      return ControlAnswer{200, nullptr};
    }
    ModuleServiceFake::Document doc{body, std::nullopt, std::nullopt};
    if (b.contains("etag") && b["etag"].is_string()) doc.etag = b["etag"].get<std::string>();
    if (b.contains("cacheControl") && b["cacheControl"].is_string())
      doc.cache_control = b["cacheControl"].get<std::string>();
    modules.set_document(below, std::move(doc));
    return ControlAnswer{200, nullptr};
  });
  // {"id", "name", "state"?, "acceptsAfterMs"?}: a player the service knows, a friend, or one who
  // sent a request; with acceptsAfterMs the player accepts a friend request that long after it came.
  control.add_route("modules", "player", [&modules](const nlohmann::json& b) {
    modules.add_player(player_of(b));
    return ControlAnswer{200, nullptr};
  });
  control.add_route("modules", "friend", [&modules](const nlohmann::json& b) {
    modules.add_friend(player_of(b));
    return ControlAnswer{200, nullptr};
  });
  control.add_route("modules", "incoming-request", [&modules](const nlohmann::json& b) {
    modules.add_incoming_request(player_of(b));
    return ControlAnswer{200, nullptr};
  });
  // {"id"}: the player the session asked accepts.
  control.add_route("modules", "accept-outgoing", [&modules](const nlohmann::json& b) {
    if (!modules.accept_outgoing_request(b.value("id", std::string())))
      return ControlAnswer{404, {{"error", "no such request"}}};
    return ControlAnswer{200, nullptr};
  });
  // {"id", "from": {"id", "name"}, "status"?}: an invite to the session's player.
  control.add_route("modules", "invite", [&modules](const nlohmann::json& b) {
    ModuleServiceFake::Invite invite;
    invite.id = b.value("id", std::string());
    invite.from = player_of(b.value("from", nlohmann::json::object()));
    invite.to = ModuleServiceFake::Player{"me", "Me", "online"};
    invite.status = b.value("status", std::string("pending"));
    modules.add_received_invite(std::move(invite));
    return ControlAnswer{200, nullptr};
  });
  // {"name": null | text, "rules": {...} | null, "taken": [...]}
  control.add_route("modules", "names", [&modules](const nlohmann::json& b) {
    if (b.contains("name"))
      modules.set_game_name(b["name"].is_string() ? std::optional(b["name"].get<std::string>())
                                                  : std::nullopt);
    if (b.contains("rules"))
      modules.set_name_rules(b["rules"].is_null() ? std::nullopt : std::optional(b["rules"]));
    for (const auto& taken : b.value("taken", nlohmann::json::array())) {
      if (taken.is_string()) modules.add_taken_name(taken.get<std::string>());
    }
    return ControlAnswer{200, nullptr};
  });
  // {"accountId"?}: the friends, and the in-game name of that account (else the one claimed last).
  control.add_route("modules", "state", [&modules](const nlohmann::json& b) {
    const auto name = b.contains("accountId") && b["accountId"].is_string()
                          ? modules.game_name(b["accountId"].get<std::string>())
                          : modules.game_name();
    return ControlAnswer{
        200,
        {{"friends", modules.friend_ids()}, {"gameName", name ? nlohmann::json(*name) : nlohmann::json()}}};
  });
  // The module session and the base-game and overlay files of the tiny test build.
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
      modules.base_shelf().fault(
          sha, qlm::fakes::FileShelf::trickle(b["trickleBytes"].get<std::uint64_t>(),
                                              std::chrono::milliseconds(b.value("trickleMs", 100))));
    } else if (b.contains("status")) {
      modules.base_shelf().fault(
          sha, qlm::fakes::FileShelf::status(b["status"].get<int>(), b.value("retryAfter", std::string())));
    } else {
      modules.base_shelf().fault(
          sha, qlm::fakes::FileShelf::stall_at(b.value("afterBytes", 0ull),
                                               std::chrono::milliseconds(b.value("stallMs", 1000))));
    }
    return ControlAnswer{200, nullptr};
  });
  // {"channel": "stable" | "beta" | "dev" | null}: what the policy answers the signed-in account.
  control.add_route("modules", "policy-channel", [&modules](const nlohmann::json& b) {
    const auto channel = b.value("channel", nlohmann::json());
    modules.set_policy_channel(channel.is_string() ? std::optional(channel.get<std::string>())
                                                   : std::nullopt);
    return ControlAnswer{200, nullptr};
  });
  // {"channel"="stable", "sequence", "minimumSequence"=1, "tag", "standInStarter"=false,
  // "version"}: an overlay release with the tests' keys becomes the channel's current one;
  // answers its files' paths and digests. With standInStarter its starter program is the
  // stand-in game, which Play can really start; "version" sets its version text (else
  // "1.SEQUENCE.0").
  control.add_route("modules", "overlay-release", [&modules, stand_in_game](const nlohmann::json& b) {
    if (!b.contains("sequence")) return ControlAnswer{400, {{"error", "sequence is needed"}}};
    const std::string channel = b.value("channel", std::string("stable"));
    const auto sequence = b["sequence"].get<std::uint64_t>();
    const std::string tag = b.value("tag", std::to_string(sequence));
    auto files_of_release = qlm::test::release_files(tag);
    // Both runtime libraries, as the network publishes them: an install with the release applied
    // holds every protected runtime file.
    files_of_release.insert(files_of_release.begin() + 1, qlm::test::proxy_file(tag));
    if (b.value("standInStarter", false)) {
      for (auto& f : files_of_release)
        if (f.role == "STARTER") f.content = read_whole(stand_in_game);
    }
    const auto version = b.contains("version") && b["version"].is_string()
                             ? std::optional(b["version"].get<std::string>())
                             : std::nullopt;
    const auto release =
        qlm::test::sign_release(channel, sequence, b.value("minimumSequence", 1ull), files_of_release,
                                [&](qlm::feed::fixture::ReleaseFixture& fixture) {
                                  // The launcher it serves checks the release on the real clock.
                                  qlm::test::dated_from_now(fixture);
                                  if (version) fixture.payload["version"] = *version;
                                });
    nlohmann::json files = nlohmann::json::array();
    for (const auto& f : release.files) {
      modules.overlay_shelf().add(f.content);
      files.push_back({{"path", f.path}, {"sha256", qlm::test::content_sha(f.content)}});
    }
    modules.publish_feed_document(
        "/guard-manifests/" + channel + "/windows-x86_64/" + std::to_string(sequence), release.guard);
    modules.publish_feed_document("/overlay/" + channel + "/windows-x86_64", release.envelope);
    return ControlAnswer{200, {{"files", files}}};
  });
  // {"sha256", "status"}: the next request of that overlay file fails.
  control.add_route("modules", "overlay-fault", [&modules](const nlohmann::json& b) {
    modules.overlay_shelf().fault(b.value("sha256", std::string()),
                                  qlm::fakes::FileShelf::status(b.value("status", 500)));
    return ControlAnswer{200, nullptr};
  });
}

// The payment service: valid records to start from, and standing answers that change what a
// route answers from now on (a payment that becomes paid, a balance that grows).
void pay_routes(ControlServer& control, qlm::fakes::PayServiceFake& pay) {
  // {}: new PIX charges and founder terms follow the clock from now on (the demo network).
  control.add_route("pay", "live-times", [&pay](const nlohmann::json&) {
    pay.use_live_times();
    return ControlAnswer{200, nullptr};
  });
  // {"id"?}: the fake's PIX charge record (its BR Code included), for a test to alter.
  control.add_route("pay", "pix-payment", [](const nlohmann::json& b) {
    return ControlAnswer{200, qlm::fakes::PayServiceFake::pix_payment(
                                  b.value("id", std::string(qlm::fakes::PayServiceFake::payment_id)))};
  });
  // {"seeded"?: [account ids], "settleAfterMs"?}: from now on the service keeps a book per account
  // (charges, balance, ledger, conversions, founder term). With "seeded" only those accounts start
  // with the default wallet and history, every other one empty; with "settleAfterMs" a PIX charge
  // is paid that long after it was made.
  control.add_route("pay", "keep-book", [&pay](const nlohmann::json& b) {
    qlm::fakes::PayServiceFake::BookRules rules;
    if (b.contains("seeded")) {
      if (!b["seeded"].is_array()) return ControlAnswer{400, {{"error", "seeded is a list of account ids"}}};
      rules.seeded.emplace();
      for (const auto& id : b["seeded"])
        if (id.is_string()) rules.seeded->insert(id.get<std::string>());
    }
    rules.settle_after = std::chrono::milliseconds(b.value("settleAfterMs", 0));
    pay.keep_book(std::move(rules));
    return ControlAnswer{200, nullptr};
  });
  // {"id"?}: pays the book's open charge of that id (else the newest) and credits it; the payment, or 404.
  control.add_route("pay", "settle-charge", [&pay](const nlohmann::json& b) {
    auto paid = pay.settle_charge(b.value("id", std::string()));
    if (paid.is_null()) return ControlAnswer{404, {{"error", "no open charge of that id"}}};
    return ControlAnswer{200, paid};
  });
  // {"method", "path", "status", "body"}
  control.add_route("pay", "answer", [&pay](const nlohmann::json& b) {
    if (!b.contains("path") || !b.contains("body"))
      return ControlAnswer{400, {{"error", "path and body are needed"}}};
    pay.answer(b.value("method", std::string("GET")), b["path"].get<std::string>(), b.value("status", 200),
               b["body"]);
    return ControlAnswer{200, nullptr};
  });
}

}  // namespace

int main(int argc, char** argv) {
  std::string ready_file;
  std::string web_url = "https://quillmor.net";
  std::string base_build = QLM_TEST_BUILD_FOLDER;
  // The stand-in game for the launcher's own system: this build's, or (--stand-in-game) the
  // Windows build's for launcher.exe under Wine.
  std::string stand_in_game = QLM_DEMO_GAME;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--ready")
      ready_file = argv[i + 1];
    else if (flag == "--web-url")
      web_url = argv[i + 1];
    else if (flag == "--base-build")
      base_build = argv[i + 1];
    else if (flag == "--stand-in-game")
      stand_in_game = argv[i + 1];
    else {
      std::cerr << "usage: qlm_fake_network [--ready FILE] [--web-url URL] [--base-build DIR] "
                   "[--stand-in-game FILE]\n";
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
  // The game's module services (news, maintenance, social, in-game names, the test build's
  // base-game and overlay files): their own routes above and the generic ones with
  // {"service": "modules"}.
  ModuleServiceFake modules;
  modules.serve_base_build(std::filesystem::path(base_build) / "files.json",
                           std::filesystem::path(base_build) / "files");
  control.add_service("modules", modules);
  module_routes(control, modules, stand_in_game);
  // The payment service: it takes the service-access tokens the account fake hands out, each for
  // its account, and is scripted through the generic routes with {"service": "pay"}. The module
  // host learns whose launch ticket each is, so each account's session keeps its own in-game name.
  qlm::fakes::PayServiceFake pay;
  account.on_service_token(
      [&pay](const std::string& token, const std::string& id) { pay.accept_token(token, id); });
  account.on_launch_ticket(
      [&modules](const std::string& ticket, const std::string& id) { modules.own_ticket(ticket, id); });
  control.add_service("pay", pay);
  pay_routes(control, pay);
  // The card provider's SDK stand-in: {"service": "cardProvider"}.
  qlm::fakes::CardProviderFake card_provider;
  control.add_service("cardProvider", card_provider);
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
  pay.stop();
  modules.stop();
  game_backend.stop();
  account.stop();
  return 0;
}
