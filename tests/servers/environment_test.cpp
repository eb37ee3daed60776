// Every test of this binary runs with its data folders in a temporary folder of its own and
// trusts the fakes' test authority, so nothing reaches the user's folders or keyring.
#include <gtest/gtest.h>

#include "fakes/test_certificates.hpp"
#include "support/temp_folder.hpp"

namespace qlm {
namespace {

class ServersEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    folder_ = std::make_unique<test::TempFolder>();
    env_.set("APPDATA", (folder_->path() / "roaming").string());
    env_.set("LOCALAPPDATA", (folder_->path() / "local").string());
    env_.set("QLM_CA_BUNDLE", fakes::test_certificates().ca_bundle.string());
    env_.unset("QLM_GAME_BACKEND_URL");
  }
  void TearDown() override { folder_.reset(); }

 private:
  std::unique_ptr<test::TempFolder> folder_;
  test::EnvGuard env_;
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new ServersEnvironment);

}  // namespace
}  // namespace qlm
