#include <map>
#include <mutex>
#include <utility>

#include "platform/credentials/credential_store.hpp"

namespace qlm::platform {

namespace {

class MemoryCredentialStore final : public CredentialStore {
 public:
  [[nodiscard]] std::expected<std::optional<SecretText>, CredentialStoreError> load(
      std::string_view service, std::string_view user) override {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(Key{std::string(service), std::string(user)});
    if (found == entries_.end()) {
      return std::optional<SecretText>{};
    }
    return std::optional<SecretText>{found->second};
  }

  [[nodiscard]] std::expected<void, CredentialStoreError> save(std::string_view service,
                                                               std::string_view user,
                                                               const SecretText& secret) override {
    std::lock_guard lock(mutex_);
    entries_.insert_or_assign(Key{std::string(service), std::string(user)}, secret);
    return {};
  }

  [[nodiscard]] std::expected<void, CredentialStoreError> remove(std::string_view service,
                                                                 std::string_view user) override {
    std::lock_guard lock(mutex_);
    entries_.erase(Key{std::string(service), std::string(user)});
    return {};
  }

 private:
  using Key = std::pair<std::string, std::string>;
  std::mutex mutex_;
  std::map<Key, SecretText> entries_;
};

}  // namespace

std::shared_ptr<CredentialStore> make_memory_store() { return std::make_shared<MemoryCredentialStore>(); }

}  // namespace qlm::platform
