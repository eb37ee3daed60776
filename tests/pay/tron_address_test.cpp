/*
 * Checks the Tron address test itself and the clean-up of a wallet address the player types in. An
 * address must have the right shape and checksum, and a linked wallet must also differ from the
 * deposit address and the token contract.
 */
#include "pay/tron_address.hpp"

#include <gtest/gtest.h>

#include "pay/store_views.hpp"

namespace qlm::pay {
namespace {

constexpr const char* kDeposit = "TLYVcEkukp1RvQhnYfoThFsRj9ZHPEDYcV";
constexpr const char* kPlayer = "TMLfm7fpizjZpuDAoVk2cdxyX6VVMez65X";

TEST(TronAddress, ChecksumAndShape) {
  EXPECT_TRUE(check_tron_address(kPlayer));
  EXPECT_TRUE(check_tron_address(usdt_token_contract));
  std::string changed = kPlayer;
  // Swaps the last character for another valid one, so that length and alphabet still fit and the
  // checksum alone is wrong.
  changed.back() = changed.back() == 'X' ? 'Y' : 'X';
  for (const std::string& bad :
       {changed, std::string(kPlayer) + "1", std::string("A") + (kPlayer + 1),
        std::string(kPlayer).replace(5, 1, "0"), std::string(kPlayer).replace(5, 1, "O"),
        std::string(kPlayer).replace(5, 1, "I"), std::string(kPlayer).replace(5, 1, "l"),
        std::string("T") + std::string(33, '1')}) {
    EXPECT_FALSE(check_tron_address(bad)) << bad;
  }
}

TEST(TronAddress, TheLinkedWalletIsTrimmedAndNeverADestination) {
  EXPECT_EQ(normalize_usdt_address(std::string(" \n") + kPlayer + "\t ", kDeposit), kPlayer);
  EXPECT_EQ(normalize_usdt_address(std::string(100, ' ') + kPlayer + std::string(100, ' '), kDeposit),
            kPlayer);
  for (std::string bad : {std::string(kDeposit), std::string(usdt_token_contract), std::string(),
                          std::string(kPlayer) + " x"}) {
    auto refused = normalize_usdt_address(bad, kDeposit);
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error(), pay_error_message("PAY_USDT_ADDRESS_INVALID"));
  }
}

}  // namespace
}  // namespace qlm::pay
