#pragma once
// "channel.json": the release channel last confirmed for an account. The account is kept only as
// a digest of a fixed domain text and the account id, never the id itself.
#include <cstdint>
#include <string>
#include <tuple>

#include "app/record_codec.hpp"

namespace qlm::overlay {

struct ChannelRecord {
  std::uint32_t version = 1;
  std::string account;  // lower-case hex SHA-256 of the domain text, "\n" and the account id
  std::string channel;  // "stable", "beta" or "dev"
  std::int64_t confirmed_at = 0;

  friend bool operator==(const ChannelRecord&, const ChannelRecord&) = default;
};

}  // namespace qlm::overlay

template <>
struct qlm::app::RecordForm<qlm::overlay::ChannelRecord> {
  using R = qlm::overlay::ChannelRecord;
  static constexpr std::string_view name = "ChannelRecord";
  static constexpr bool strict = true;
  static constexpr auto fields = std::tuple{
      field("version", &R::version),
      field("account", &R::account),
      field("channel", &R::channel),
      defaulted("confirmedAt", &R::confirmed_at),
  };
};
