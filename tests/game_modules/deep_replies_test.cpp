// Every reader of the module services' replies meets a document nested deeper than the one
// bound of outside JSON: each refuses it as it refuses any unreadable body, and a reply that is
// one level within the bound still reads.
#include <gtest/gtest.h>

#include <functional>

#include "game_modules/content_records.hpp"
#include "game_modules/gamename_protocol.hpp"
#include "game_modules/maintenance.hpp"
#include "game_modules/module_error_body.hpp"
#include "platform/json_read.hpp"

namespace qlm::game_modules {
namespace {

// A JSON object whose member "x" holds `depth` - 1 nested arrays, so the whole nests `depth` deep.
std::string object_nesting(std::size_t depth, const std::string& members) {
  return "{" + members + R"("x":)" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
}

TEST(DeepReplies, EveryReaderRefusesADocumentOverTheBound) {
  constexpr std::size_t kOver = platform::kMaxJsonDepth + 1;
  constexpr std::size_t kWithin = platform::kMaxJsonDepth;
  struct Reader {
    const char* name;
    std::string members;  // what makes the reply otherwise valid
    std::function<bool(const std::string&)> reads;
  } readers[] = {
      {"module error body", R"("code":"NOT_FRIENDS",)",
       [](const std::string& body) { return parse_module_error_body(body).code.has_value(); }},
      {"game-name error body", R"("code":"NAME_TAKEN",)",
       [](const std::string& body) { return parse_gamename_error_body(body).code.has_value(); }},
      {"maintenance status", R"("state":"none","playBlocked":false,"serverTime":"2026-03-01T10:00:00Z",)",
       [](const std::string& body) { return parse_maintenance_status(body, "en").has_value(); }},
      {"game version", R"("version":"1.14.7",)",
       [](const std::string& body) {
         return parse_module_operation(ModuleOperation::game_version, body, std::nullopt).has_value();
       }},
      {"game-name state", R"("name":null,"changeable":true,)",
       [](const std::string& body) {
         auto value = platform::read_json(body);
         return value && parse_gamename_response(GameNameOperation{}, *value).has_value();
       }},
  };
  for (const auto& r : readers) {
    EXPECT_TRUE(r.reads(object_nesting(kWithin, r.members))) << r.name << ": within the bound";
    EXPECT_FALSE(r.reads(object_nesting(kOver, r.members))) << r.name << ": over the bound";
    EXPECT_FALSE(r.reads(object_nesting(5000, r.members))) << r.name << ": 5,000 deep";
    // A key given twice is read as neither copy.
    EXPECT_FALSE(r.reads(object_nesting(2, r.members + r.members))) << r.name << ": every key twice";
  }
}

}  // namespace
}  // namespace qlm::game_modules
