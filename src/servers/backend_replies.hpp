#pragma once
// The records in which a game backend answers under /launcher/v1/, read strictly: one JSON value
// and only white space after it, unlisted members skipped, a listed member given twice or of the
// wrong type refusing the reply, null only for optional members. Records arrive as objects.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/record_codec.hpp"

namespace qlm::servers {

// A flag whose missing value is true.
struct FlagDefaultTrue {
  bool value = true;
  friend bool operator==(const FlagDefaultTrue&, const FlagDefaultTrue&) = default;
};

struct NativeOfficialPlay {
  FlagDefaultTrue available;
  std::optional<std::string> message;
  friend bool operator==(const NativeOfficialPlay&, const NativeOfficialPlay&) = default;
};

struct NativeSignInProviders {
  FlagDefaultTrue discord;
  bool google = false;
  friend bool operator==(const NativeSignInProviders&, const NativeSignInProviders&) = default;
};

// GET /launcher/v1/status.
struct NativeServerStatus {
  bool online = false;
  std::uint32_t supported_build_changelist = 0;
  std::optional<NativeOfficialPlay> official_play;
  std::optional<NativeSignInProviders> sign_in;
  friend bool operator==(const NativeServerStatus&, const NativeServerStatus&) = default;
};

// The status reply as the play flow reads it: only the supported build.
struct ServerStatus {
  std::uint32_t supported_build_changelist = 0;
};

struct ErrorBody {
  std::optional<std::string> code;
};
// The body of an answer outside 200-299.
struct ErrorEnvelope {
  std::optional<ErrorBody> error;
};

struct RealmPresence {
  std::string name;
  bool serving = false;
  bool hub_ready = false;
  bool host_online = false;
};
// The realm presence heartbeat's reply.
struct PresenceView {
  std::optional<RealmPresence> realm;
};

std::optional<NativeServerStatus> read_native_server_status(std::string_view body);
std::optional<ServerStatus> read_server_status(std::string_view body);
std::optional<ErrorEnvelope> read_error_envelope(std::string_view body);
std::optional<PresenceView> read_presence_view(std::string_view body);

}  // namespace qlm::servers

template <>
struct qlm::app::ValueForm<qlm::servers::FlagDefaultTrue> {
  using written_as = bool;
  static bool read(const JsonNode& n, qlm::servers::FlagDefaultTrue& out, std::string& err) {
    if (n.kind != JsonNode::Kind::boolean) {
      err = "invalid type: " + describe_json_node(n) + ", expected a boolean";
      return false;
    }
    out.value = n.boolean;
    return true;
  }
  static nlohmann::ordered_json write(const qlm::servers::FlagDefaultTrue& f) { return f.value; }
};

template <>
struct qlm::app::RecordForm<qlm::servers::NativeOfficialPlay> {
  using R = qlm::servers::NativeOfficialPlay;
  static constexpr std::string_view name = "NativeOfficialPlay";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::refused;
  static constexpr auto fields =
      std::tuple{defaulted("available", &R::available), omitted("message", &R::message)};
};

template <>
struct qlm::app::RecordForm<qlm::servers::NativeSignInProviders> {
  using R = qlm::servers::NativeSignInProviders;
  static constexpr std::string_view name = "NativeSignInProviders";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::refused;
  static constexpr auto fields =
      std::tuple{defaulted("discord", &R::discord), defaulted("google", &R::google)};
};

template <>
struct qlm::app::RecordForm<qlm::servers::NativeServerStatus> {
  using R = qlm::servers::NativeServerStatus;
  static constexpr std::string_view name = "NativeServerStatus";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::refused;
  static constexpr auto fields = std::tuple{
      field("online", &R::online),
      field("supportedBuildChangelist", &R::supported_build_changelist),
      omitted("officialPlay", &R::official_play),
      omitted("signIn", &R::sign_in),
  };
};

template <>
struct qlm::app::RecordForm<qlm::servers::ServerStatus> {
  using R = qlm::servers::ServerStatus;
  static constexpr std::string_view name = "ServerStatus";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::refused;
  static constexpr auto fields =
      std::tuple{field("supportedBuildChangelist", &R::supported_build_changelist)};
};

template <>
struct qlm::app::RecordForm<qlm::servers::ErrorBody> {
  using R = qlm::servers::ErrorBody;
  static constexpr std::string_view name = "ErrorBody";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::refused;
  static constexpr auto fields = std::tuple{omitted("code", &R::code)};
};

template <>
struct qlm::app::RecordForm<qlm::servers::ErrorEnvelope> {
  using R = qlm::servers::ErrorEnvelope;
  static constexpr std::string_view name = "ErrorEnvelope";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::refused;
  static constexpr auto fields = std::tuple{omitted("error", &R::error)};
};

template <>
struct qlm::app::RecordForm<qlm::servers::RealmPresence> {
  using R = qlm::servers::RealmPresence;
  static constexpr std::string_view name = "RealmPresence";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::refused;
  static constexpr auto fields =
      std::tuple{field("name", &R::name), field("serving", &R::serving), field("hubReady", &R::hub_ready),
                 field("hostOnline", &R::host_online)};
};

template <>
struct qlm::app::RecordForm<qlm::servers::PresenceView> {
  using R = qlm::servers::PresenceView;
  static constexpr std::string_view name = "PresenceView";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::refused;
  static constexpr auto fields = std::tuple{omitted("realm", &R::realm)};
};
