#include "pay/brcode.hpp"

#include <gtest/gtest.h>

#include "fakes/pix_brcode.hpp"

namespace qlm::pay {
namespace {

using fakes::emv;
using fakes::pix_brcode;
using fakes::PixCharge;
using fakes::with_crc;
using V = BrCodeVerdict;

const std::vector<std::string> kHosts{"pix-qr.receiving-bank.invalid"};

V check(const std::string& text, std::uint64_t cents = 1000) { return check_pix_brcode(text, cents, kHosts); }

// The charge's fields but field 26, which the test writes itself.
std::string charge_with_merchant(const std::string& merchant, const std::string& extra = "") {
  return with_crc(emv("00", "01") + emv("01", "12") + emv("26", merchant) + extra + emv("53", "986") +
                  emv("54", "10.00") + emv("58", "BR") + emv("59", "Q") + emv("60", "SP"));
}

TEST(BrCode, CrcIsCcittFalse) {
  EXPECT_EQ(crc16_ccitt_false("123456789"), 0x29B1);
  EXPECT_EQ(crc16_ccitt_false(""), 0xFFFF);
  const std::string text = pix_brcode();
  EXPECT_EQ(crc16_ccitt_false(text.substr(0, text.size() - 4)),
            fakes::crc16_bitwise(text.substr(0, text.size() - 4)));
}

TEST(BrCode, TlvFieldsAndTheirFaults) {
  auto fields = parse_emv_tlv(
      "000201"
      "0102"
      "12");
  ASSERT_TRUE(fields);
  ASSERT_EQ(fields->size(), 2u);
  EXPECT_EQ((*fields)[1].id, "01");
  EXPECT_EQ((*fields)[1].value, "12");
  EXPECT_TRUE(parse_emv_tlv("")->empty());
  for (const char* bad : {"0000", "000", "0003ab", "0a0201", "00020", "000201x"})
    EXPECT_FALSE(parse_emv_tlv(bad)) << bad;
}

TEST(BrCode, AValidChargePassesAndItsCodeIsExaminedWhole) {
  EXPECT_EQ(check(pix_brcode()), V::Valid);
  // The GUI in upper case and the host in another letter case are the same charge.
  EXPECT_EQ(check(pix_brcode(PixCharge().at("PIX-QR.Receiving-Bank.invalid").gui("BR.GOV.BCB.PIX"))),
            V::Valid);
  // 512 bytes are examined; 513 are not.
  PixCharge padded;
  std::size_t left = 512 - pix_brcode().size();
  for (int id = 80; left > 0; ++id) {
    const std::size_t take = std::min<std::size_t>(99, left - 4);
    padded.with(std::to_string(id), std::string(take, 'x'));
    left -= take + 4;
  }
  const std::string at_limit = pix_brcode(padded);
  ASSERT_EQ(at_limit.size(), 512u);
  EXPECT_EQ(check(at_limit), V::Valid);
  EXPECT_EQ(check(std::string(513, '0')), V::Malformed);
}

TEST(BrCode, MalformedTexts) {
  const std::string good = pix_brcode();
  std::string lower_crc = good;
  for (auto it = lower_crc.end() - 4; it != lower_crc.end(); ++it) *it = static_cast<char>(std::tolower(*it));
  const bool crc_has_letters = lower_crc != good;
  std::string wrong_crc = good;
  wrong_crc.back() = wrong_crc.back() == '0' ? '1' : '0';
  // A checksum computed without the "6304" it must cover.
  const std::string body = good.substr(0, good.size() - 8);
  char crc[5];
  std::snprintf(crc, sizeof crc, "%04X", fakes::crc16_bitwise(body));
  const std::string crc_without_header = body + "6304" + crc;

  const std::vector<std::string> cases = {
      "",
      good.substr(0, 20) + "\x01" + good.substr(21),
      "63041234",
      wrong_crc,
      crc_without_header,
      with_crc(emv("00", "01") + "0100"),                             // a field of length 00
      with_crc(emv("00", "01") + emv("01", "12") + emv("01", "12")),  // an id twice
      with_crc(emv("01", "12") + emv("00", "01")),                    // "00" not first
      with_crc(emv("00", "02") + emv("01", "12")),                    // version not 01
      good.substr(0, good.size() - 8) + emv("62", "x") + "6304" +
          good.substr(good.size() - 4),  // 63 not last
      charge_with_merchant(emv("00", "br.gov.bcb.pix") + emv("25", "pix-qr.receiving-bank.invalid/a") +
                           emv("25", "pix-qr.receiving-bank.invalid/b")),  // an id twice inside 26
      charge_with_merchant("00xx"),                                        // 26 is not TLV
  };
  for (const auto& text : cases) EXPECT_EQ(check(text), V::Malformed) << text;
  if (crc_has_letters) {
    EXPECT_EQ(check(lower_crc), V::Malformed);
  }
}

TEST(BrCode, NotADynamicPixCharge) {
  auto replace_field = [](std::string id, std::string from, std::string to) {
    std::string text = pix_brcode();
    const std::string was = emv(id, from);
    const auto at = text.find(was);
    text.replace(at, was.size(), emv(id, to));
    return with_crc(text.substr(0, text.size() - 8));
  };
  const std::string pix_gui = emv("00", "br.gov.bcb.pix");
  const std::string location = emv("25", "pix-qr.receiving-bank.invalid/qr/1");
  const std::vector<std::string> cases = {
      replace_field("01", "12", "11"),
      replace_field("53", "986", "840"),
      replace_field("58", "BR", "br"),
      pix_brcode(PixCharge().with("27", emv("00", "BR.gov.bcb.PIX") + emv("01", "someone@else"))),
      charge_with_merchant(pix_gui + emv("01", "key@static") + location),
      charge_with_merchant(emv("00", "br.gov.bcb.pi") + location),
      charge_with_merchant(pix_gui),
      charge_with_merchant(pix_gui + emv("25", "https://pix-qr.receiving-bank.invalid/qr")),
      charge_with_merchant(pix_gui + emv("25", "pix-qr.receiving-bank.invalid")),
      charge_with_merchant(pix_gui + emv("25", "pix-qr.receiving-bank.invalid/")),
      charge_with_merchant(pix_gui + emv("25", "/qr/1")),
  };
  for (const auto& text : cases) EXPECT_EQ(check(text), V::NotDynamicPix) << text;
  // Another template that does not name PIX is no payee of its own.
  EXPECT_EQ(check(pix_brcode(PixCharge().with("27", emv("00", "com.other.scheme")))), V::Valid);
}

TEST(BrCode, HostAndAmount) {
  EXPECT_EQ(check(pix_brcode(PixCharge().at("pix-qr.receiving-bank.invalid.evil"))), V::WrongHost);
  EXPECT_EQ(check(pix_brcode(PixCharge().at("qr.other-bank.invalid"))), V::WrongHost);
  for (const char* same : {"10", "10.0", "10.00"})
    EXPECT_EQ(check(pix_brcode(PixCharge().asking(same))), V::Valid) << same;
  for (const char* bad : {"010.00", "10.", ".50", "10.000", "1,00", "+10", "10.5.0", ""})
    EXPECT_EQ(check(pix_brcode(PixCharge().asking(bad))), V::WrongAmount) << bad;
  EXPECT_EQ(check(pix_brcode(PixCharge().asking("10.01"))), V::WrongAmount);
  EXPECT_EQ(check(pix_brcode(PixCharge().asking("10.5")), 1050), V::Valid);
}

TEST(BrCode, AmountAndLocationParts) {
  EXPECT_EQ(parse_brcode_amount("0"), 0u);
  EXPECT_EQ(parse_brcode_amount("10.05"), 1005u);
  EXPECT_EQ(parse_brcode_amount("9999999999.99"), 999999999999u);
  for (const char* bad : {"00", "05", "12345678901", "1.234", "-1", "1e3"})
    EXPECT_FALSE(parse_brcode_amount(bad)) << bad;
  EXPECT_EQ(brcode_url_host("host.example/x"), "host.example");
  for (const char* bad : {"", "host", "host/", "/x", "host:443/x", "ho st/x"})
    EXPECT_FALSE(brcode_url_host(bad)) << bad;
}

}  // namespace
}  // namespace qlm::pay
