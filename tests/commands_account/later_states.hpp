#pragma once
// The states of later subsystems that the account commands reach, real ones: a module session
// over an issuer that always fails (so each try that asks it leaves a back-off that only a reset
// or a cleared back-off lifts), the social lists over it, the card sessions and an update
// controller over the tests' host (its consent step asks the host for the policy's channel).
#include <memory>

#include "../game_modules/module_support.hpp"
#include "../overlay/fake_update_host.hpp"
#include "framework/app.hpp"
#include "game_modules/social_state.hpp"
#include "overlay/update_state.hpp"
#include "pay/card_sessions.hpp"
#include "support/temp_folder.hpp"

namespace qlm::commands::testing {

struct LaterStates {
  std::shared_ptr<game_modules::testing::ScriptedIssuer> issuer =
      std::make_shared<game_modules::testing::ScriptedIssuer>();
  std::shared_ptr<game_modules::ModuleSession> session =
      std::make_shared<game_modules::ModuleSession>(issuer);
  std::shared_ptr<game_modules::SocialState> social = game_modules::new_social_state(session);
  std::shared_ptr<pay::CardSessions> cards = std::make_shared<pay::CardSessions>();
  test::TempFolder folder;
  std::shared_ptr<test::FakeUpdateHost> host = std::make_shared<test::FakeUpdateHost>();
  std::shared_ptr<overlay::UpdateState> update;

  LaterStates() {
    issuer->sign_in("acc-ada");
    issuer->failure =
        game_modules::ModuleError{std::string(game_modules::module_code::session_unavailable), 0};
    host->folder = folder.path() / "Gravewind";
    update = overlay::new_update_state(folder.path() / "state", host,
                                       std::make_shared<overlay::UpdateSettings>(), nullptr);
  }
  std::function<void(fw::App&)> manage() const {
    return [this](fw::App& app) {
      app.states().manage(session);
      app.states().manage(social);
      app.states().manage(cards);
      app.states().manage(update);
    };
  }
  // One try of the module session: whether it asked the issuer (no back-off held it).
  bool session_asked() {
    const int before = issuer->ticket_count();
    (void)session->obtain_module_credential("https://127.0.0.1:9/social", "gravewind");
    return issuer->ticket_count() > before;
  }
  // Leaves something in each to reset: a back-off, a hidden operation, a reserved card session.
  void arm() {
    (void)session_asked();
    social->hide(game_modules::SocialOp::listFriends);
    (void)cards->reserve();
  }
  bool social_reset() const { return !social->hidden(game_modules::SocialOp::listFriends); }
  // Idle again: a new reservation is taken.
  bool cards_reset() { return cards->reserve(); }
};

}  // namespace qlm::commands::testing
