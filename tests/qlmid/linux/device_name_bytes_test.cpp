// A Linux environment holds bytes, not text: a computer name that is not UTF-8 is passed over.
// (Windows' environment is UTF-16 text: no such name can reach the launcher there.)
#include <gtest/gtest.h>
#include <stdlib.h>

#include "qlmid/device_identity.hpp"

namespace qlm::qlmid {
namespace {

TEST(DeviceName, AComputerNameThatIsNotUtf8GivesWayToTheHostName) {
  ::setenv("COMPUTERNAME", "\xFF\xFE", 1);
  ::setenv("HOSTNAME", "fallback", 1);
  EXPECT_EQ(device_name(), "fallback");
  ::unsetenv("COMPUTERNAME");
  ::unsetenv("HOSTNAME");
}

}  // namespace
}  // namespace qlm::qlmid
