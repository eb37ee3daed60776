#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/record_codec.hpp"

namespace qlm::qlmid {

// The versions of the terms and of the privacy document that the player accepted on a screen
// that asked for them (and for the age confirmation that goes with them).
struct ConsentInput {
  std::string terms_version;
  std::string privacy_version;
};

// {"termsVersion", "privacyVersion"} (other keys ignored) or the array of the two texts.
std::optional<ConsentInput> read_consent_input(const nlohmann::json& value);

// An e-mailed code: exactly six ASCII digits, untrimmed.
bool is_email_code(std::string_view code) noexcept;

// A second-factor code after trimming: 6 to 32 bytes.
bool is_mfa_code_length(std::string_view trimmed) noexcept;

}  // namespace qlm::qlmid

template <>
struct qlm::app::RecordForm<qlm::qlmid::ConsentInput> {
  using C = qlm::qlmid::ConsentInput;
  static constexpr std::string_view name = "ConsentInput";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::exact;
  static constexpr auto fields =
      std::tuple{field("termsVersion", &C::terms_version), field("privacyVersion", &C::privacy_version)};
};
