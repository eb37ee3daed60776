// The news markdown parser on any bytes, raw and after the body cleaning, with the properties
// the rest of the launcher relies on: every link it keeps passes the address rule, and its tree
// is written as valid JSON.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game_modules/markdown.hpp"
#include "game_modules/text_rules.hpp"

namespace {

using namespace qlm::game_modules;

void check(std::string_view body) {
  const auto blocks = parse_markdown_blocks(body);
  for (const auto& url : collect_markdown_links(blocks)) {
    const auto again = module_url_text(url);
    if (!again || *again != url) std::abort();  // a kept address is normalised and stays so
  }
  (void)markdown_blocks_json(blocks).dump();  // throws (and so fails the run) on invalid UTF-8
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  check(input);
  if (auto cleaned = clean_body_text(nlohmann::json(input), 10'000)) check(*cleaned);
  return 0;
}
