// The store frame's answer: a body's record written as JSON, and a record that cannot be written
// failing the call with the writer's text instead of answering a success.
#include "commands/store_frame.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace qlm::commands::testing {
struct Reading {
  double amount = 0;
};
}  // namespace qlm::commands::testing

template <>
struct qlm::app::RecordForm<qlm::commands::testing::Reading> {
  using R = qlm::commands::testing::Reading;
  static constexpr std::string_view name = "Reading";
  static constexpr bool strict = true;
  static constexpr auto fields = std::tuple{field("amount", &R::amount)};
};

namespace qlm::commands {
namespace {

TEST(StoreFrame, ARecordThatCannotBeWrittenFailsTheCall) {
  const auto write = [](const auto& v) { return to_record_json(v); };
  const auto written = pay_answer(pay::PayResult<testing::Reading>(testing::Reading{2.5}), write);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->dump(), R"({"amount":2.5})");

  const auto unwritable = pay_answer(
      pay::PayResult<testing::Reading>(testing::Reading{std::numeric_limits<double>::infinity()}), write);
  ASSERT_FALSE(unwritable);
  EXPECT_EQ(unwritable.error().dump(), R"("a non-finite number cannot be written as JSON")");

  const auto failed = pay_answer(
      pay::PayResult<testing::Reading>(std::unexpected(pay::pay_error_message("PAY_NETWORK"))), write);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error()["code"].dump(), R"("PAY_NETWORK")");
}

}  // namespace
}  // namespace qlm::commands
