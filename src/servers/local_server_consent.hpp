#pragma once
// The local-server warning: the player's acceptances, kept for this run in memory and across runs
// in local-server-consent.json when "Don't show again" was ticked. Official and realm servers
// never carry the warning.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/coded_error.hpp"
#include "app/record_codec.hpp"

namespace qlm::servers {

inline constexpr std::string_view kConsentFile = "local-server-consent.json";

struct StoredConsent {
  std::uint32_t version = 0;
  std::vector<std::string> remembered;
};

// The remembered ids; a missing, unreadable or damaged file reads as none.
std::set<std::string> read_local_server_consent(const std::filesystem::path& folder);
// CORE_SERVERS_CONSENT_ENCODE, CORE_SERVERS_CONSENT_SAVE.
[[nodiscard]] std::expected<void, app::CodedError> save_local_server_consent(
    const std::filesystem::path& folder, const std::set<std::string>& remembered);

class LocalServerConsent {
 public:
  using Folder = std::function<std::expected<std::filesystem::path, app::CodedError>()>;
  explicit LocalServerConsent(Folder folder);

  // Accepted in this run or remembered in the file.
  bool accepted(std::string_view id) const;
  // Remembered in the file.
  bool remembered(std::string_view id) const;
  // Records the acceptance for this run and makes the file follow `remember`.
  [[nodiscard]] std::expected<void, app::CodedError> acknowledge(std::string_view id, bool remember);
  // Drops the id from this run's set and from the file; never fails.
  void forget(std::string_view id);

 private:
  Folder folder_;
  std::mutex file_lock_;  // taken before set_lock_ when both are held
  mutable std::mutex set_lock_;
  std::set<std::string, std::less<>> acknowledged_;
};

// The process's acceptances, over the application-data folder.
LocalServerConsent& local_server_consent();

}  // namespace qlm::servers

template <>
struct qlm::app::RecordForm<qlm::servers::StoredConsent> {
  using C = qlm::servers::StoredConsent;
  static constexpr std::string_view name = "StoredConsent";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::refused;
  static constexpr auto fields =
      std::tuple{defaulted("version", &C::version), defaulted("remembered", &C::remembered)};
};
