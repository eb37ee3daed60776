// How long the largest news answer takes to check, parse and write for the interface: twenty
// items with bodies of the full 10,000 characters, of realistic markup and of the parser's worst
// cases (a node for every second character; link candidates that all share one ")" or none); one
// body alone, parsed and rendered; and the worst bodies at growing sizes, to show the parse
// stays linear in them.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "game_modules/content_records.hpp"
#include "game_modules/markdown.hpp"

namespace {

using namespace qlm::game_modules;

std::string realistic_body() {
  const std::string block =
      "## Patch highlights\n"
      "The **new season** brings *fresh* maps and `balance` changes. Read the [full notes]"
      "(https://news.example.net/season/notes?ref=launcher) or the "
      "![banner](https://cdn.example.net/b.png).\n"
      "- Ranked queue returns\n"
      "  - with **placement** matches\n"
      "  1. and a *reset*\n"
      "- Crafting reworked\n"
      "  continued on this line\n\n";
  std::string body;
  while (body.size() + block.size() <= 10'000) body += block;
  body.resize(10'000, '.');
  return body;
}

std::string repeated(std::string_view unit, std::size_t size = 10'000) {
  std::string body;
  while (body.size() < size) body += unit;
  body.resize(size);
  return body;
}

// The slowest bodies known: an emphasis node for every two characters, and an address
// candidate at every fifth (each "[a](" starts one, and the ")" closes them all).
std::string node_per_two_characters(std::size_t size = 10'000) { return repeated("*a", size); }
std::string shared_address_candidates(std::size_t size = 10'000) {
  std::string unit;
  for (int i = 0; i < 400; ++i) unit += "[a](b";
  unit += ")";
  return repeated(unit, size);
}

std::string news_document(const std::string& body) {
  nlohmann::json items = nlohmann::json::array();
  for (int i = 0; i < 20; ++i) {
    items.push_back({{"id", "n" + std::to_string(i)},
                     {"title", "A title of a fair length for item " + std::to_string(i)},
                     {"summary", std::string(280, 's')},
                     {"body", body},
                     {"publishedAt", "2026-03-01T10:00:00Z"},
                     {"url", "https://news.example.net/n" + std::to_string(i)}});
  }
  return nlohmann::json{{"locale", "en"}, {"items", items}}.dump();
}

void read_and_render(benchmark::State& state, const std::string& document) {
  const std::optional<std::string> locale("en");
  for (auto _ : state) {
    auto content = parse_module_operation(ModuleOperation::news, document, locale);
    benchmark::DoNotOptimize(module_content_json(*content).dump());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}

void BM_LargestNewsAnswer(benchmark::State& state) {
  read_and_render(state, news_document(realistic_body()));
}
void BM_LargestNewsAnswerOfANodePerTwoCharacters(benchmark::State& state) {
  read_and_render(state, news_document(node_per_two_characters()));
}
void BM_LargestNewsAnswerOfSharedAddressCandidates(benchmark::State& state) {
  read_and_render(state, news_document(shared_address_candidates()));
}

void BM_OneBodyParsedAndRendered(benchmark::State& state) {
  const std::string body = realistic_body();
  for (auto _ : state) benchmark::DoNotOptimize(markdown_blocks_json(parse_markdown_blocks(body)).dump());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

template <std::string (*Body)(std::size_t)>
void BM_WorstBodyBySize(benchmark::State& state) {
  const std::string body = Body(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(parse_markdown_blocks(body));
  state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_LargestNewsAnswer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargestNewsAnswerOfANodePerTwoCharacters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargestNewsAnswerOfSharedAddressCandidates)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneBodyParsedAndRendered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorstBodyBySize<node_per_two_characters>)
    ->RangeMultiplier(2)
    ->Range(625, 10'000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorstBodyBySize<shared_address_candidates>)
    ->RangeMultiplier(2)
    ->Range(625, 10'000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);
