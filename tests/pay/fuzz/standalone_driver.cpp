// Runs a libFuzzer target without libFuzzer (the g++ builds of CI): every seed file, then a
// bounded number of deterministic mutations of them (byte changes, insertions, cuts, splices
// and JSON-ish tokens), so the readers meet malformed input under the sanitizers.
//   driver SEED_DIR [--runs=N]
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Calls the linked target with each seed unchanged, then with mutated copies that take the seeds
// in turn as their starting text. The generator has a fixed start value, so the mutations repeat
// while the directory is listed in the same order. The target's return value is ignored: a finding
// shows as an abort or a sanitizer stop. Exit code 2 means that no directory was given or that it
// held no entries.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void run(const std::string& input) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

std::string mutate(std::string s, const std::vector<std::string>& seeds, std::mt19937_64& rng) {
  static const std::vector<std::string> tokens = {"{",
                                                  "}",
                                                  "[",
                                                  "]",
                                                  ",",
                                                  ":",
                                                  "\"",
                                                  "null",
                                                  "true",
                                                  "-1",
                                                  "1e3",
                                                  "0.5",
                                                  "18446744073709551616",
                                                  "\"state\":",
                                                  "\\u0000",
                                                  "\"items\":[",
                                                  "\xff",
                                                  " "};
  const int steps = 1 + static_cast<int>(rng() % 4);
  for (int i = 0; i < steps; ++i) {
    // May equal s.size(), which insert, erase and resize accept as the end position; the byte
    // change below needs an existing index and so wraps it.
    const std::size_t pos = s.empty() ? 0 : rng() % (s.size() + 1);
    switch (rng() % 5) {
      case 0:
        if (!s.empty()) s[pos % s.size()] = static_cast<char>(rng());
        break;
      case 1:
        s.insert(pos, tokens[rng() % tokens.size()]);
        break;
      case 2:
        // The count is cut at the end of the string, and erasing at the end removes nothing.
        s.erase(pos, rng() % 8);
        break;
      case 3: {
        // Needs at least one seed, or the modulo divides by zero; main returns before mutating
        // when there is none.
        const auto& other = seeds[rng() % seeds.size()];
        const std::size_t from = other.empty() ? 0 : rng() % other.size();
        s.insert(pos, other.substr(from, rng() % 64));
        break;
      }
      default:
        s.resize(pos);
        break;
    }
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s SEED_DIR [--runs=N]\n", argv[0]);
    return 2;
  }
  long runs = 20000;
  // The last --runs= wins, and +7 skips the prefix: "--runs=500" gives 500. Text that is not a
  // number makes std::stol throw.
  for (int i = 2; i < argc; ++i)
    if (std::string(argv[i]).rfind("--runs=", 0) == 0) runs = std::stol(argv[i] + 7);
  std::vector<std::string> seeds;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
    std::ifstream in(entry.path(), std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (seeds.empty()) return 2;
  for (const auto& seed : seeds) run(seed);
  std::mt19937_64 rng(0x5eed);
  // With 3 seeds, run 4 starts from seeds[1].
  for (long i = 0; i < runs; ++i) run(mutate(seeds[static_cast<std::size_t>(i) % seeds.size()], seeds, rng));
  std::printf("%zu seeds, %ld mutated inputs\n", seeds.size(), runs);
  return 0;
}
