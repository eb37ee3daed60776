#pragma once
// Records shaped like the program's own, declared as their owners will declare them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/record_codec.hpp"

namespace qlm::test {

struct Staged {
  std::uint32_t version = 0;
  std::string channel;
  std::uint64_t sequence = 0;
  std::string contentDigest;
  friend bool operator==(const Staged&, const Staged&) = default;
};

struct AppliedFile {
  std::string path;
  std::uint64_t size = 0;
  std::optional<std::uint64_t> stamp;
  friend bool operator==(const AppliedFile&, const AppliedFile&) = default;
};

struct JournalFile {
  std::string path;
  std::string stagedSha256;
  std::optional<std::string> priorSha256;
  friend bool operator==(const JournalFile&, const JournalFile&) = default;
};

struct Journal {
  std::uint32_t version = 0;
  std::int64_t issuedAt = 0;
  std::vector<JournalFile> files;
  std::vector<AppliedFile> applied;
  friend bool operator==(const Journal&, const Journal&) = default;
};

struct RecordFile {
  std::vector<std::string> fresh;  // the key is "new"
  friend bool operator==(const RecordFile&, const RecordFile&) = default;
};

enum class ServerKind { official, ashveil_realm, local };

struct ServerEntry {
  std::string id;
  ServerKind kind = ServerKind::official;
  std::string name;
  std::optional<std::string> backendUrl;
  std::optional<std::string> gameExePath;
  friend bool operator==(const ServerEntry&, const ServerEntry&) = default;
};

struct WirePackage {
  std::string package_id;
  std::uint64_t credits = 0;
  double amount = 0;
  friend bool operator==(const WirePackage&, const WirePackage&) = default;
};

}  // namespace qlm::test

template <>
struct qlm::app::RecordForm<qlm::test::Staged> {
  using R = qlm::test::Staged;
  static constexpr std::string_view name = "Staged";
  static constexpr bool strict = true;
  static constexpr auto fields =
      std::tuple{field("version", &R::version), field("channel", &R::channel),
                 field("sequence", &R::sequence), field("contentDigest", &R::contentDigest)};
};

template <>
struct qlm::app::RecordForm<qlm::test::AppliedFile> {
  using R = qlm::test::AppliedFile;
  static constexpr std::string_view name = "AppliedFile";
  static constexpr bool strict = true;
  static constexpr auto fields =
      std::tuple{field("path", &R::path), field("size", &R::size), omitted("stamp", &R::stamp)};
};

template <>
struct qlm::app::RecordForm<qlm::test::JournalFile> {
  using R = qlm::test::JournalFile;
  static constexpr std::string_view name = "JournalFile";
  static constexpr bool strict = true;
  static constexpr auto fields = std::tuple{field("path", &R::path), field("stagedSha256", &R::stagedSha256),
                                            field("priorSha256", &R::priorSha256)};
};

template <>
struct qlm::app::RecordForm<qlm::test::Journal> {
  using R = qlm::test::Journal;
  static constexpr std::string_view name = "Journal";
  static constexpr bool strict = true;
  static constexpr auto fields = std::tuple{field("version", &R::version), field("issuedAt", &R::issuedAt),
                                            field("files", &R::files), field("applied", &R::applied)};
};

template <>
struct qlm::app::RecordForm<qlm::test::RecordFile> {
  using R = qlm::test::RecordFile;
  static constexpr std::string_view name = "RecordFile";
  static constexpr bool strict = false;
  static constexpr auto fields = std::tuple{defaulted("new", &R::fresh)};
};

template <>
struct qlm::app::EnumForm<qlm::test::ServerKind> {
  static constexpr std::array<std::string_view, 3> spellings{"official", "ashveil_realm", "local"};
};

template <>
struct qlm::app::RecordForm<qlm::test::ServerEntry> {
  using R = qlm::test::ServerEntry;
  static constexpr std::string_view name = "ServerEntry";
  static constexpr bool strict = false;
  static constexpr auto fields =
      std::tuple{field("id", &R::id), field("kind", &R::kind), field("name", &R::name),
                 omitted("backendUrl", &R::backendUrl), omitted("gameExePath", &R::gameExePath)};
};

template <>
struct qlm::app::RecordForm<qlm::test::WirePackage> {
  using R = qlm::test::WirePackage;
  static constexpr std::string_view name = "WirePackage";
  static constexpr bool strict = false;
  static constexpr auto fields = std::tuple{field("package_id", &R::package_id),
                                            field("credits", &R::credits), field("amount", &R::amount)};
};

namespace qlm::test {
struct ServiceError {
  std::string code;
  std::uint16_t status = 0;
  std::optional<nlohmann::ordered_json> details;
  friend bool operator==(const ServiceError&, const ServiceError&) = default;
};
}  // namespace qlm::test

template <>
struct qlm::app::RecordForm<qlm::test::ServiceError> {
  using R = qlm::test::ServiceError;
  static constexpr std::string_view name = "ErrorBody";
  static constexpr bool strict = false;
  static constexpr auto fields = std::tuple{
      field("code", &R::code), omitted_when_default("status", &R::status), omitted("details", &R::details)};
};

namespace qlm::test {
// A service record in snake_case and the interface's records over it in camelCase.
struct WireOrder {
  std::string order_id;
  std::vector<WirePackage> packages;
  std::optional<std::string> paid_at;
  std::optional<nlohmann::ordered_json> extra_data;  // free-form: its own keys stay as sent
  friend bool operator==(const WireOrder&, const WireOrder&) = default;
};
struct Receipt {
  std::string receiptId;
  WireOrder order;
  friend bool operator==(const Receipt&, const Receipt&) = default;
};
}  // namespace qlm::test

template <>
struct qlm::app::RecordForm<qlm::test::WireOrder> {
  using R = qlm::test::WireOrder;
  static constexpr std::string_view name = "WireOrder";
  static constexpr bool strict = true;
  static constexpr auto fields =
      std::tuple{field("order_id", &R::order_id), field("packages", &R::packages),
                 omitted("paid_at", &R::paid_at), omitted("extra_data", &R::extra_data)};
};

template <>
struct qlm::app::RecordForm<qlm::test::Receipt> {
  using R = qlm::test::Receipt;
  static constexpr std::string_view name = "Receipt";
  static constexpr bool strict = false;
  static constexpr KeyCase keys = KeyCase::camel;
  static constexpr auto fields = std::tuple{field("receiptId", &R::receiptId), field("order", &R::order)};
};
