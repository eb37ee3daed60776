#include "pay/brcode.hpp"

#include <array>
#include <set>

#include "platform/settings/store_settings.hpp"

namespace qlm::pay {
namespace {

constexpr std::string_view kPixGui = "br.gov.bcb.pix";

constexpr std::array<std::uint16_t, 256> make_crc_table() {
  std::array<std::uint16_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint16_t crc = static_cast<std::uint16_t>(i << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    table[i] = crc;
  }
  return table;
}
constexpr auto kCrcTable = make_crc_table();

bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool contains_ignoring_case(std::string_view text, std::string_view needle) {
  if (needle.size() > text.size()) return false;
  for (std::size_t i = 0; i + needle.size() <= text.size(); ++i)
    if (equals_ignoring_case(text.substr(i, needle.size()), needle)) return true;
  return false;
}

bool has_unique_ids(const std::vector<EmvField>& fields) {
  std::set<std::string_view> seen;
  for (const auto& f : fields)
    if (!seen.insert(f.id).second) return false;
  return true;
}

const EmvField* find_field(const std::vector<EmvField>& fields, std::string_view id) {
  for (const auto& f : fields)
    if (f.id == id) return &f;
  return nullptr;
}

std::optional<std::uint16_t> hex4(std::string_view text) {
  std::uint16_t value = 0;
  for (char c : text) {
    int digit;
    if (is_digit(c))
      digit = c - '0';
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return std::nullopt;  // lower-case digits are not the BR Code's form
    value = static_cast<std::uint16_t>((value << 4) | digit);
  }
  return value;
}

bool field_is(const std::vector<EmvField>& fields, std::string_view id, std::string_view value) {
  const EmvField* f = find_field(fields, id);
  return f && f->value == value;
}

}  // namespace

std::uint16_t crc16_ccitt_false(std::string_view bytes) noexcept {
  std::uint16_t crc = 0xFFFF;
  for (unsigned char b : bytes)
    crc = static_cast<std::uint16_t>((crc << 8) ^ kCrcTable[((crc >> 8) ^ b) & 0xFF]);
  return crc;
}

std::optional<std::vector<EmvField>> parse_emv_tlv(std::string_view text) {
  std::vector<EmvField> fields;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text.size() - at < 4) return std::nullopt;
    const std::string_view head = text.substr(at, 4);
    for (char c : head)
      if (!is_digit(c)) return std::nullopt;
    const std::size_t length = static_cast<std::size_t>((head[2] - '0') * 10 + (head[3] - '0'));
    if (length < 1 || length > text.size() - at - 4) return std::nullopt;
    fields.push_back({head.substr(0, 2), text.substr(at + 4, length)});
    at += 4 + length;
  }
  return fields;
}

std::optional<std::uint64_t> parse_brcode_amount(std::string_view value) {
  const auto dot = value.find('.');
  const std::string_view whole = value.substr(0, dot);
  if (whole.empty() || whole.size() > 10) return std::nullopt;
  for (char c : whole)
    if (!is_digit(c)) return std::nullopt;
  if (whole.size() > 1 && whole.front() == '0') return std::nullopt;
  std::uint64_t cents = 0;
  for (char c : whole) cents = cents * 10 + static_cast<std::uint64_t>(c - '0');
  cents *= 100;  // at most 10 digits: no overflow
  if (dot != std::string_view::npos) {
    const std::string_view fraction = value.substr(dot + 1);
    if (fraction.empty() || fraction.size() > 2) return std::nullopt;
    for (char c : fraction)
      if (!is_digit(c)) return std::nullopt;
    const std::uint64_t first = static_cast<std::uint64_t>(fraction[0] - '0');
    cents += fraction.size() == 1 ? first * 10 : first * 10 + static_cast<std::uint64_t>(fraction[1] - '0');
  }
  return cents;
}

std::optional<std::string_view> brcode_url_host(std::string_view value) {
  if (value.empty()) return std::nullopt;
  for (char c : value) {
    const bool ok = is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.' ||
                    c == '/' || c == '_';
    if (!ok) return std::nullopt;
  }
  const auto slash = value.find('/');
  if (slash == std::string_view::npos || slash == 0 || slash + 1 >= value.size()) return std::nullopt;
  return value.substr(0, slash);
}

BrCodeVerdict check_pix_brcode(std::string_view text, std::uint64_t expected_cents,
                               std::span<const std::string> qr_hosts) {
  using V = BrCodeVerdict;
  if (text.empty() || text.size() > kMaxBrCodeBytes) return V::Malformed;
  for (unsigned char c : text)
    if (c < 0x20 || c > 0x7E) return V::Malformed;
  if (text.size() < 8 || text.substr(text.size() - 8, 4) != "6304") return V::Malformed;
  const auto stated = hex4(text.substr(text.size() - 4));
  if (!stated || *stated != crc16_ccitt_false(text.substr(0, text.size() - 4))) return V::Malformed;
  const auto fields = parse_emv_tlv(text);
  if (!fields || fields->empty() || !has_unique_ids(*fields)) return V::Malformed;
  if (fields->front().id != "00" || fields->front().value != "01") return V::Malformed;
  if (fields->back().id != "63") return V::Malformed;

  if (!field_is(*fields, "01", "12")) return V::NotDynamicPix;
  if (!field_is(*fields, "53", "986")) return V::NotDynamicPix;
  if (!field_is(*fields, "58", "BR")) return V::NotDynamicPix;
  if (!find_field(*fields, "59") || !find_field(*fields, "60")) return V::NotDynamicPix;
  // A second merchant template naming PIX would be a payee the checks below never see.
  for (const auto& f : *fields) {
    const int id = (f.id[0] - '0') * 10 + (f.id[1] - '0');
    if (id >= 2 && id <= 51 && f.id != "26" && contains_ignoring_case(f.value, kPixGui))
      return V::NotDynamicPix;
  }
  const EmvField* merchant = find_field(*fields, "26");
  if (!merchant) return V::NotDynamicPix;
  const auto sub = parse_emv_tlv(merchant->value);
  if (!sub || !has_unique_ids(*sub)) return V::Malformed;
  const EmvField* gui = find_field(*sub, "00");
  if (!gui || !equals_ignoring_case(gui->value, kPixGui)) return V::NotDynamicPix;
  if (find_field(*sub, "01")) return V::NotDynamicPix;  // a static key, not a charge
  const EmvField* location = find_field(*sub, "25");
  if (!location) return V::NotDynamicPix;
  const auto host = brcode_url_host(location->value);
  if (!host) return V::NotDynamicPix;
  bool known_host = false;
  for (const auto& accepted : qr_hosts) known_host = known_host || equals_ignoring_case(*host, accepted);
  if (!known_host) return V::WrongHost;
  const EmvField* amount = find_field(*fields, "54");
  if (!amount) return V::WrongAmount;
  const auto cents = parse_brcode_amount(amount->value);
  if (!cents || *cents != expected_cents) return V::WrongAmount;
  return V::Valid;
}

BrCodeVerdict check_pix_brcode(std::string_view text, std::uint64_t expected_cents) {
  const auto settings = platform::store_settings();
  return check_pix_brcode(text, expected_cents, settings.pix_qr_hosts);
}

}  // namespace qlm::pay
