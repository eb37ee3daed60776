#pragma once
// The store's money destinations, fixed in the build and never taken from the payment service:
// who receives PIX charges and at which bank's QR host their location lies, and the network's
// USDT deposit address on TRON.
#include <string>
#include <vector>

namespace qlm::platform {

struct StoreSettings {
  std::string pix_receiver_name;          // the receiving company's legal name
  std::string pix_receiver_cnpj;          // its tax number, formatted (18 characters)
  std::vector<std::string> pix_qr_hosts;  // hosts a charge's location URL may name
  std::string usdt_deposit_address;       // a TRON address (34 characters, base58check)
};

StoreSettings store_settings();

}  // namespace qlm::platform
