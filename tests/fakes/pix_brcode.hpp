#pragma once
// BR Codes as a receiving bank writes them, for the fakes and the tests: fields in order, the
// CRC computed bit by bit (independently of the launcher's table-driven one).
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace qlm::fakes {

inline std::string emv(const std::string& id, const std::string& value) {
  char length[3];
  std::snprintf(length, sizeof length, "%02zu", value.size());
  return id + length + value;
}

inline std::uint16_t crc16_bitwise(const std::string& text) {
  std::uint16_t crc = 0xFFFF;
  for (unsigned char byte : text) {
    crc ^= static_cast<std::uint16_t>(byte << 8);
    for (int i = 0; i < 8; ++i)
      crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                           : static_cast<std::uint16_t>(crc << 1);
  }
  return crc;
}

// Appends "6304" and the CRC in upper-case hexadecimal.
inline std::string with_crc(std::string payload) {
  payload += "6304";
  char crc[5];
  std::snprintf(crc, sizeof crc, "%04X", crc16_bitwise(payload));
  return payload + crc;
}

struct PixCharge {
  std::string host = "pix-qr.receiving-bank.invalid";
  std::string amount = "10.00";
  std::string merchant_gui = "br.gov.bcb.pix";
  std::vector<std::pair<std::string, std::string>> extra_fields;  // before the CRC field

  PixCharge& at(std::string h) {
    host = std::move(h);
    return *this;
  }
  PixCharge& asking(std::string a) {
    amount = std::move(a);
    return *this;
  }
  PixCharge& gui(std::string g) {
    merchant_gui = std::move(g);
    return *this;
  }
  PixCharge& with(std::string id, std::string value) {
    extra_fields.emplace_back(std::move(id), std::move(value));
    return *this;
  }
};

// A dynamic PIX charge (field 26 with the location URL) as a BR Code text.
inline std::string pix_brcode(const PixCharge& charge = PixCharge()) {
  std::string text =
      emv("00", "01") + emv("01", "12") +
      emv("26", emv("00", charge.merchant_gui) + emv("25", charge.host + "/qr/v2/cobv/9d36b84f")) +
      emv("52", "0000") + emv("53", "986");
  if (!charge.amount.empty()) text += emv("54", charge.amount);
  text +=
      emv("58", "BR") + emv("59", "QUILLMOR NETWORK") + emv("60", "SAO PAULO") + emv("62", emv("05", "***"));
  for (const auto& [id, value] : charge.extra_fields) text += emv(id, value);
  return with_crc(text);
}

}  // namespace qlm::fakes
