/*
 * Fetches single files of the base install from the module host, each named by its SHA-256 digest,
 * under a module session credential. fetch_file checks its input and then leaves the credential
 * handling to call_with_module_credential, giving it one function that sends the request and one
 * that decides from a failure whether a new credential is worth asking for. A success hands back a
 * reader over the open response, so the body is still to be read by the caller.
 * module_session_client checks the two addresses and is the place where trailing slashes are
 * removed from the base.
 */
#include "install/base/base_file_source.hpp"

#include <chrono>

#include "app/log_writer.hpp"
#include "files/stream_reader.hpp"
#include "game_modules/module_call.hpp"
#include "game_modules/module_requests.hpp"
#include "qlm-adopted-feed/util.hpp"

namespace qlm::install {
namespace {

using files::FetchError;
using game_modules::FetchFailure;

constexpr std::string_view kGame = "gravewind";
// Six hours, set as the total timeout of one request.
constexpr std::chrono::seconds kFileTimeLimit{21'600};

// The failures that concern the credential: fetch_file reports them as Refused once no further
// attempt is made, and translates others, such as a 404, with fetch_error_of.
bool refused_credential(const FetchFailure& failure) {
  return (failure.kind == FetchFailure::Kind::http_status && failure.status == 401) ||
         failure.kind == FetchFailure::Kind::module_refusal;
}

std::unexpected<FetchError> refused() { return std::unexpected(FetchError{FetchError::Kind::Refused}); }

}  // namespace

// Takes both addresses as they are; fetch_file appends the path directly to the base. The client
// may be null, in which case requests go through the overload that needs none.
BaseFileSource::BaseFileSource(std::string base, std::string social,
                               std::shared_ptr<game_modules::ModuleCredentialSource> credentials,
                               std::shared_ptr<platform::HttpClient> client)
    : base_(std::move(base)),
      social_(std::move(social)),
      credentials_(std::move(credentials)),
      client_(std::move(client)) {}

// Without a source or a current credential this ends before anything is obtained, and without a
// log line. Only a failed obtain is logged, with its code.
std::expected<game_modules::ModuleCredential, FetchError> BaseFileSource::base_install_credential() {
  if (!credentials_ || !credentials_->current_module_credential())
    return std::unexpected(FetchError{FetchError::Kind::NoCredential});
  auto credential = credentials_->obtain_module_credential(social_, kGame);
  if (!credential) {
    app::launcher_log("base install: no module session credential (code " + credential.error().code + ")");
    return std::unexpected(FetchError{FetchError::Kind::NoCredential});
  }
  return std::move(*credential);
}

std::expected<std::unique_ptr<files::ByteReader>, FetchFailure> BaseFileSource::base_file_request(
    const std::string& url, const game_modules::ModuleCredential& credential,
    std::optional<files::ByteRange> range, const files::StopAsked& stop) {
  // The bearer goes to the module host's own origin and nowhere else.
  if (!game_modules::same_module_origin(url, base_))
    return std::unexpected(FetchFailure{FetchFailure::Kind::not_sent});
  platform::HttpRequest request;
  request.method = platform::HttpMethod::Get;
  request.url = url;
  request.total_timeout = std::chrono::duration_cast<std::chrono::milliseconds>(kFileTimeLimit);
  request.headers.push_back({"Cache-Control", "no-cache", false});
  request.headers.push_back(game_modules::bearer_header(credential));
  // Stays empty when no range was given, which asks for the whole file.
  std::optional<game_modules::ByteRange> asked;
  if (range) asked = game_modules::ByteRange{range->first, range->last};
  // A default std::expected counts as a success holding a null stream, so both branches below must
  // assign it before it is tested.
  std::expected<std::unique_ptr<platform::HttpStream>, FetchFailure> stream;
  if (client_) {
    stream = game_modules::open_module_request(*client_, std::move(request), asked, true, stop);
  } else {
    stream = game_modules::open_module_request(std::move(request), asked, true, stop);
  }
  if (!stream) return std::unexpected(stream.error());
  // The reader takes over the stream. Success here means the response was opened; the transfer can
  // still fail while it is read.
  return files::http_body_reader(std::move(*stream));
}

std::expected<std::unique_ptr<files::ByteReader>, FetchError> BaseFileSource::fetch_file(
    std::string_view sha256, std::optional<files::ByteRange> range, const files::StopAsked& stop) {
  // The digest becomes part of the address, so a text that fails the parse is answered as status
  // 400 here, with no request sent.
  if (!feed::parse_hex32_lower(sha256)) return std::unexpected(FetchError{FetchError::Kind::Status, 400});
  const std::string url = base_ + std::string(kBaseFilesPath) + std::string(sha256);
  if (!credentials_ || !credentials_->current_module_credential())
    return std::unexpected(FetchError{FetchError::Kind::NoCredential});
  using game_modules::CredentialAsk;
  auto call = game_modules::call_with_module_credential(
      *credentials_, social_, kGame,
      [&](const game_modules::ModuleCredential& credential) {
        // This may run again with a replaced credential, so it must use nothing up: the address,
        // range and stop check serve each attempt unchanged.
        return base_file_request(url, credential, range, stop);
      },
      [](const FetchFailure& failure) {
        // A 401 asks for a renewal of the session, while a module refusal that demands another
        // kind of session asks for a new one. Other failures, network errors among them, ask for
        // nothing, as a new credential would not help.
        if (failure.kind == FetchFailure::Kind::http_status && failure.status == 401) {
          app::launcher_log("base install: status 401, renewing the module session once");
          return CredentialAsk::renew;
        }
        if (failure.kind == FetchFailure::Kind::module_refusal && failure.session_required) {
          app::launcher_log(
              "base install: status 403 (session of the wrong kind), opening a new module session once");
          return CredentialAsk::reissue;
        }
        return CredentialAsk::nothing;
      },
      game_modules::AccountCheck::none);  // a file named by its digest belongs to no account
  // The outer result fails when a credential could not be had, and "during" tells at which point.
  // With nothing asked for yet it was the first credential, reported as NoCredential; after a
  // renew or reissue the host had already turned the old one down, so the answer is Refused.
  if (!call) {
    if (call.error().during == CredentialAsk::nothing) {
      app::launcher_log("base install: no module session credential (code " + call.error().error.code + ")");
      return std::unexpected(FetchError{FetchError::Kind::NoCredential});
    }
    app::launcher_log("base install: renew failed (code " + call.error().error.code + ")");
    return refused();
  }
  if (call->answer) return std::move(*call->answer);
  const FetchFailure& failure = call->answer.error();
  // Errors unrelated to the credential leave here, so the log lines below speak only of refusals.
  if (!refused_credential(failure)) return std::unexpected(game_modules::fetch_error_of(failure));
  // A 401 asks for a renewal above, so a refusal with nothing replaced is a module refusal that
  // did not call for another session.
  app::launcher_log(call->replaced == CredentialAsk::nothing
                        ? "base install: status 403; stopped with no renewal"
                        : "base install: refused again after renewing; stopped");
  return refused();
}

std::shared_ptr<BaseFileSource> module_session_client(
    std::string_view base, std::string_view social,
    std::shared_ptr<game_modules::ModuleCredentialSource> credentials,
    std::shared_ptr<platform::HttpClient> client) {
  // Null is returned for a base that is not acceptable or a social address that does not belong to
  // it, so callers must test the result. The credentials are not examined here; without them
  // fetch_file answers NoCredential.
  if (!game_modules::module_base_acceptable(base)) return nullptr;
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  // An exact comparison after the slashes are gone: base "host/api/" goes with "host/api/social",
  // but not with "host/api/social/".
  if (social != std::string(base) + "/social") return nullptr;
  return std::make_shared<BaseFileSource>(std::string(base), std::string(social), std::move(credentials),
                                          std::move(client));
}

}  // namespace qlm::install
