// The strict JSON reader under the limits of each of the feed's four documents.

#include <cstddef>
#include <cstdint>
#include <span>

#include "qlm-adopted-feed/json.hpp"

namespace {

using qlm::feed::JsonLimits;
using qlm::feed::JsonValue;

// Walks the tree so that every value the reader built is read back.
std::size_t walk(const JsonValue& v) {
  std::size_t n = 1 + v.string().size();
  for (const auto& item : v.items()) n += walk(item);
  for (const auto& m : v.members()) n += m.key.size() + walk(m.value);
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr JsonLimits kLimits[] = {
      {8, 65536, 16, true},     // overlay envelope
      {8, 65536, 32, true},     // overlay payload
      {16, 65536, 256, false},  // guard envelope and payload
      {2, 4, 3, false},         // tight limits, so that every limit is reached often
  };
  const std::span<const std::uint8_t> input(data, size);
  for (const auto& limits : kLimits) {
    auto value = qlm::feed::parse_feed_json(input, limits);
    if (value) {
      volatile std::size_t sink = walk(*value);
      (void)sink;
      if (value->is_object()) {
        auto reader = qlm::feed::object_reader(*value);
        if (reader) {
          (void)qlm::feed::optional_member(*reader, "schema");
          (void)qlm::feed::check_unknown_members(std::move(*reader));
        }
      }
    } else if (value.error() < 12 || value.error() > 17) {
      __builtin_trap();  // the reader answers only its own codes
    }
  }
  return 0;
}
