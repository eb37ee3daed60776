// Writes per second of the JSON file store (each one flushed to disk and renamed), and record
// reads through the strict codec.
#include <benchmark/benchmark.h>

#include "app/json_record_file.hpp"
#include "support/temp_folder.hpp"

namespace {

struct PlanFile {
  std::string path;
  std::uint64_t size = 0;
  std::string sha256;
};

struct Release {
  std::uint32_t version = 0;
  std::string channel;
  std::uint64_t sequence = 0;
  std::vector<PlanFile> files;
};

}  // namespace

// A specialisation has to sit in a namespace enclosing the template, so the unnamed namespace is
// closed above and reopened below.
template <>
struct qlm::app::RecordForm<PlanFile> {
  static constexpr std::string_view name = "PlanFile";
  static constexpr bool strict = true;
  static constexpr auto fields = std::tuple{field("path", &PlanFile::path), field("size", &PlanFile::size),
                                            field("sha256", &PlanFile::sha256)};
};

// The files field is a vector of PlanFile, so encoding or decoding a Release also needs the form
// above. Both must be declared before the first use that would instantiate them.
template <>
struct qlm::app::RecordForm<Release> {
  static constexpr std::string_view name = "Release";
  static constexpr bool strict = true;
  static constexpr auto fields =
      std::tuple{field("version", &Release::version), field("channel", &Release::channel),
                 field("sequence", &Release::sequence), field("files", &Release::files)};
};

namespace {

// Builds a record with distinct paths and sizes: for 200 files, pak0.pak with 1,000,000 bytes up
// to pak199.pak with 1,000,199. Each digest is 64 characters, the length of a SHA-256 in hex.
Release sample(std::size_t files) {
  Release r{1, "stable", 42, {}};
  for (std::size_t i = 0; i < files; ++i)
    r.files.push_back({"Content/Paks/pak" + std::to_string(i) + ".pak", 1'000'000 + i, std::string(64, 'a')});
  return r;
}

void BM_StoreWriteFsync(benchmark::State& state) {
  qlm::test::TempFolder tmp;
  qlm::app::JsonFileStore store(tmp.path() / "updates");
  const Release r = sample(static_cast<std::size_t>(state.range(0)));
  // Every pass writes the same name, so from the second one on the write replaces an existing
  // file.
  for (auto _ : state)
    if (!qlm::app::write_json_file(store, "latest-stable.json", r)) state.SkipWithError("write failed");
  state.counters["writes/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Wall time is used because waiting for the disk takes hardly any CPU time and would otherwise be
// missing from the rate.
BENCHMARK(BM_StoreWriteFsync)->Arg(1)->Arg(200)->UseRealTime();

void BM_RecordRead(benchmark::State& state) {
  // Encoded once before the loop, so that only decoding is timed.
  const std::string text = *qlm::app::encode_json(sample(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) {
    auto r = qlm::app::decode_json<Release>(text);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RecordRead)->Arg(200);

}  // namespace
