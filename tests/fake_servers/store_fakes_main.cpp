// The account and payment fakes on loopback for a launcher under test: prints one JSON line with
// their addresses and the test authority's bundle, then serves until its standard input closes.
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "fakes/account_flows_service.hpp"
#include "fakes/pay_service.hpp"
#include "fakes/test_certificates.hpp"

int main() {
  qlm::fakes::AccountFlowsFake account;
  qlm::fakes::PayServiceFake pay;
  account.add_player("ada@example.test", "pw-long-1", "acc-ada", /*verified=*/true);
  // The account fake hands out one fixed service-access token.
  pay.accept_token("eyJhbGciOiJFZERTQSJ9.eyJzdWIiOiJhIn0.c2ln");
  std::cout << nlohmann::json{{"account", account.base_url()},
                              {"pay", pay.base_url()},
                              {"ca", qlm::fakes::test_certificates().ca_bundle.string()}}
                   .dump()
            << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  pay.stop();
  account.stop();
  return 0;
}
