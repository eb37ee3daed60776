// How long the largest news answer takes to check, parse and write for the interface: twenty
// items with bodies of the full 10,000 characters, one of realistic markup and one of nothing
// but unmatched markers (the parser's worst case); and one body alone, parsed and rendered.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "game_modules/content_records.hpp"
#include "game_modules/markdown.hpp"

namespace {

using namespace qlm::game_modules;

std::string realistic_body() {
  const std::string block =
      "## Patch highlights\n"
      "The **new season** brings *fresh* maps and `balance` changes. Read the [full notes]"
      "(https://news.example.net/season/notes?ref=launcher) or the ![banner](https://cdn.example.net/b.png).\n"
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

std::string hostile_body() {
  std::string body;
  while (body.size() < 10'000) body += "**[a](*`[]*! ";
  body.resize(10'000);
  return body;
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

void BM_LargestNewsAnswer(benchmark::State& state) { read_and_render(state, news_document(realistic_body())); }
void BM_LargestNewsAnswerOfUnmatchedMarkers(benchmark::State& state) {
  read_and_render(state, news_document(hostile_body()));
}

void BM_OneBodyParsedAndRendered(benchmark::State& state) {
  const std::string body = realistic_body();
  for (auto _ : state) benchmark::DoNotOptimize(markdown_blocks_json(parse_markdown_blocks(body)).dump());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

}  // namespace

BENCHMARK(BM_LargestNewsAnswer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargestNewsAnswerOfUnmatchedMarkers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneBodyParsedAndRendered)->Unit(benchmark::kMillisecond);
