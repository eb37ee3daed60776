#include "platform/settings/store_settings.hpp"

namespace qlm::platform {

StoreSettings store_settings() {
  StoreSettings settings;
  // Placeholders of the right shape until the deployment sets its own: a charge whose location is
  // not on the receiving bank's host, or a deposit intent that names another address, is refused,
  // so these values fail closed.
  settings.pix_receiver_name = "QUILLMOR NETWORK";
  settings.pix_receiver_cnpj = "00.000.000/0000-00";
  settings.pix_qr_hosts = {"pix-qr.receiving-bank.invalid"};
  settings.usdt_deposit_address = "TLYVcEkukp1RvQhnYfoThFsRj9ZHPEDYcV";
  return settings;
}

}  // namespace qlm::platform
