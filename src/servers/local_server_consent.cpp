/*
 * Answers whether a local server's warning was accepted, from an in-memory set first and then from
 * the consent file, which is read afresh when the set has no match. `acknowledge` and `forget`
 * hold `file_lock_` across reading, changing and writing the file, so two updates through one
 * object cannot lose each other's ids.
 */
#include "servers/local_server_consent.hpp"

#include "app/app_data_dir.hpp"
#include "app/json_file_store.hpp"
#include "platform/atomic_file.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::servers {

std::set<std::string> read_local_server_consent(const std::filesystem::path& folder) {
  auto bytes = app::JsonFileStore(folder).read_bytes(kConsentFile);
  if (!bytes || !*bytes) return {};
  auto consent = app::decode_json<StoredConsent>(**bytes);
  if (!consent) return {};
  return {consent->remembered.begin(), consent->remembered.end()};
}

[[nodiscard]] std::expected<void, app::CodedError> save_local_server_consent(
    const std::filesystem::path& folder, const std::set<std::string>& remembered) {
  const StoredConsent consent{1, {remembered.begin(), remembered.end()}};
  auto text = app::encode_json(consent, app::Layout::indented);
  if (!text) return std::unexpected(app::CodedError{"CORE_SERVERS_CONSENT_ENCODE"});
  if (!platform::write_file_atomically(folder / platform::utf8_path(kConsentFile), *text)) {
    return std::unexpected(app::CodedError{"CORE_SERVERS_CONSENT_SAVE"});
  }
  return {};
}

LocalServerConsent::LocalServerConsent(Folder folder) : folder_(std::move(folder)) {}

bool LocalServerConsent::accepted(std::string_view id) const {
  {
    // Scoped so that the lock is released before the folder callback and the disk read.
    std::lock_guard lock(set_lock_);
    if (acknowledged_.contains(id)) return true;
  }
  auto folder = folder_();
  return folder && read_local_server_consent(*folder).contains(std::string(id));
}

bool LocalServerConsent::remembered(std::string_view id) const {
  auto folder = folder_();
  return folder && read_local_server_consent(*folder).contains(std::string(id));
}

std::expected<void, app::CodedError> LocalServerConsent::acknowledge(std::string_view id, bool remember) {
  auto folder = folder_();
  if (!folder) return std::unexpected(folder.error());
  std::lock_guard file_lock(file_lock_);
  auto set = read_local_server_consent(*folder);
  const std::string key(id);
  // True only if the set really differs: remembering an id already listed, or dropping one that is
  // not, writes nothing.
  const bool changed = remember ? set.insert(key).second : set.erase(key) > 0;
  if (changed) {
    if (auto saved = save_local_server_consent(*folder, set); !saved) return saved;
  }
  // Reached only after any needed save succeeded, so a failed save leaves the acceptance
  // unrecorded for this run as well.
  std::lock_guard lock(set_lock_);
  acknowledged_.insert(key);
  return {};
}

void LocalServerConsent::forget(std::string_view id) {
  auto folder = folder_();
  // Without a folder the file cannot be edited, but the in-memory acceptance must still go, or
  // `accepted` would keep returning true for this id.
  if (!folder) {
    std::lock_guard lock(set_lock_);
    acknowledged_.erase(std::string(id));
    return;
  }
  std::lock_guard file_lock(file_lock_);
  {
    std::lock_guard lock(set_lock_);
    acknowledged_.erase(std::string(id));
  }
  auto set = read_local_server_consent(*folder);
  if (set.erase(std::string(id)) > 0) (void)save_local_server_consent(*folder, set);
}

LocalServerConsent& local_server_consent() {
  static LocalServerConsent consent([] { return app::app_data_dir(); });
  return consent;
}

}  // namespace qlm::servers
