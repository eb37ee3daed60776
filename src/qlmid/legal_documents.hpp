#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/record_codec.hpp"

namespace qlm::qlmid {

struct LegalDocument {
  std::string version;
  std::string url;
};

// The current terms of service and privacy policy, in the language the service chose.
struct LegalDocuments {
  LegalDocument terms;
  LegalDocument privacy;
  std::string locale;
};

// The documents of the last successful fetch, from which the legal-document links are opened.
struct LegalDocumentsSlot {
  std::mutex lock;
  std::optional<LegalDocuments> value;
};

// An https address without credentials on the network's web domain or below it; with
// `local_service`, on any host.
bool is_legal_document_address(std::string_view address, bool local_service);

// Restriction codes the session keeps: 1 to 64 of a-z, 0-9 and "_".
bool is_restriction_code(std::string_view code) noexcept;

}  // namespace qlm::qlmid

template <>
struct qlm::app::RecordForm<qlm::qlmid::LegalDocument> {
  static constexpr std::string_view name = "LegalDocument";
  static constexpr bool strict = false;
  static constexpr auto fields = std::tuple{field("version", &qlm::qlmid::LegalDocument::version),
                                            field("url", &qlm::qlmid::LegalDocument::url)};
};
template <>
struct qlm::app::RecordForm<qlm::qlmid::LegalDocuments> {
  using L = qlm::qlmid::LegalDocuments;
  static constexpr std::string_view name = "LegalDocuments";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::exact;
  static constexpr auto fields =
      std::tuple{field("terms", &L::terms), field("privacy", &L::privacy), field("locale", &L::locale)};
};
