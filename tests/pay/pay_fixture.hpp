#pragma once
// A payment state over the pay fake and a scripted account side, with the fake accepting every
// token the account side issues.
#include <memory>

#include "fake_account_bridge.hpp"
#include "fakes/pay_service.hpp"
#include "fakes/test_certificates.hpp"
#include "pay/pay_state.hpp"

namespace qlm::test {

struct PayFixture {
  fakes::PayServiceFake service;
  std::shared_ptr<FakeAccountBridge> account = std::make_shared<FakeAccountBridge>();
  std::shared_ptr<pay::PayState> state;

  explicit PayFixture(bool signed_in = true) {
    account->on_issue([this](const std::string& token) { service.accept_token(token); });
    if (signed_in) account->sign_in("acct-1");
    pay::PayClientOptions options;
    options.base_url = service.base_url();
    options.ca_bundle = fakes::test_certificates().ca_bundle.string();
    options.card_public_key = "TEST-0123abcd-0000-4000-8000-0123456789ab";
    state = pay::new_pay_client(account, options);
  }
  pay::PayClient& client() { return state->client; }
};

}  // namespace qlm::test
