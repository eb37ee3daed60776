// Figures of the download and file engine, each beside a reference measured in the same run:
//   1. SHA-256 of one large file through the engine, and `openssl dgst -sha256` of that file;
//   2. one download of that file from the loopback TLS content host through the engine (written,
//      hashed, flushed and staged), and `curl -o` of the same URL, with the resident memory the
//      process grew by while downloading, for a small and the large size (it should not grow
//      with the file);
//   3. the check of a tree of many small files (link check, trust, hash, compare): files per second.
// Environment: QLM_BENCH_BYTES (default 2 GiB), QLM_BENCH_FILES (default 10000), QLM_BENCH_DIR
// (default a new folder under the system's temp folder, removed afterwards).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fakes/content_host.hpp"
#include "fakes/test_certificates.hpp"
#include "files/file_ops.hpp"
#include "files/game_paths.hpp"
#include "files/http_file_source.hpp"
#include "files/link_check.hpp"
#include "files/staging_registry.hpp"
#include "files/verified_download.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace qlm;
using Clock = std::chrono::steady_clock;
constexpr int kRounds = 3;

std::uint64_t env_number(const char* name, std::uint64_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::stoull(v) : fallback;
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs a program (no shell) with its output thrown away; the wall time it took.
double timed_run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const auto start = Clock::now();
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return -1;
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double took = seconds_since(start);
  posix_spawn_file_actions_destroy(&actions);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? took : -1;
}

std::uint64_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// Writes `bytes` pseudo-random bytes in 4 MiB pieces.
void make_file(const fs::path& path, std::uint64_t bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::vector<std::uint64_t> piece(512 * 1024);
  std::mt19937_64 random(647472);
  for (std::uint64_t done = 0; done < bytes;) {
    for (auto& word : piece) word = random();
    const auto n = static_cast<std::streamsize>(std::min<std::uint64_t>(piece.size() * 8, bytes - done));
    out.write(reinterpret_cast<const char*>(piece.data()), n);
    done += static_cast<std::uint64_t>(n);
  }
}

double mib_per_s(std::uint64_t bytes, double secs) { return secs > 0 ? bytes / 1048576.0 / secs : 0; }

void print_row(const char* what, std::uint64_t bytes, double secs) {
  std::printf("  %-44s %10.2f s %10.1f MiB/s\n", what, secs, mib_per_s(bytes, secs));
}

struct Download {
  double secs = -1;
  std::uint64_t resident_growth = 0;
};

Download engine_download(test::HttpFileSource& source, const fs::path& game, const files::WantedFile& file) {
  const fs::path target = files::join_game_path(game, file.path);
  const fs::path fresh = files::path_with_suffix(target, files::kNewSuffix);
  fs::remove(fresh);
  files::forget_staging_file(fresh);
  files::DownloadControl control;
  const std::uint64_t before = resident_bytes();
  std::atomic<std::uint64_t> peak{before};
  std::atomic<bool> done{false};
  std::thread sampler([&] {
    while (!done) {
      peak = std::max(peak.load(), resident_bytes());
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  const auto start = Clock::now();
  auto result = files::download_game_file(source, game, file, target, control, {});
  const double took = seconds_since(start);
  done = true;
  sampler.join();
  if (!result) {
    std::fprintf(stderr, "download failed: %s\n", files::download_error_text(result.error()).c_str());
    return {};
  }
  fs::remove(fresh);
  return {took, peak - before};
}

}  // namespace

int main() {
  const std::uint64_t bytes = env_number("QLM_BENCH_BYTES", 2ull << 30);
  const std::uint64_t small_bytes = std::min<std::uint64_t>(bytes, 256ull << 20);
  const std::uint64_t tree_files = env_number("QLM_BENCH_FILES", 10'000);
  const bool own_dir = std::getenv("QLM_BENCH_DIR") == nullptr || !*std::getenv("QLM_BENCH_DIR");
  const fs::path dir =
      own_dir ? fs::temp_directory_path() / ("qlm-file-engine-bench-" + std::to_string(::getpid()))
              : fs::path(std::getenv("QLM_BENCH_DIR"));
  fs::create_directories(dir);
  const fs::path big = dir / "big.bin";
  const fs::path small = dir / "small.bin";

  std::printf("file engine, %.0f MiB file, %llu small files, in %s\n", bytes / 1048576.0,
              static_cast<unsigned long long>(tree_files), dir.c_str());
  make_file(big, bytes);
  make_file(small, small_bytes);

  // 1. Hashing, one thread each; the file is in the page cache after writing it.
  std::printf("\nSHA-256 of the file (one thread)\n");
  (void)files::sha256_file(big);  // warm the cache evenly for both
  double ours = -1, openssl = -1;
  std::expected<files::FileDigest, std::error_code> digest;
  for (int round = 0; round < kRounds; ++round) {
    auto start = Clock::now();
    digest = files::sha256_file(big);
    const double took = seconds_since(start);
    if (ours < 0 || took < ours) ours = took;
    const double o = timed_run({"openssl", "dgst", "-sha256", big.string()});
    if (o > 0 && (openssl < 0 || o < openssl)) openssl = o;
  }
  std::printf("  (best of %d alternating runs each)\n", kRounds);
  print_row("file engine sha256_file", bytes, ours);
  print_row("openssl dgst -sha256", bytes, openssl);
  if (openssl > 0)
    std::printf("  ratio (engine / openssl throughput)        %10.2f   goal >= 0.90\n", openssl / ours);
  if (!digest) return 1;

  // 2. Downloads from the loopback TLS content host.
  std::printf("\nDownload from the loopback TLS content host\n");
  fakes::ContentHost host;
  const std::string big_sha = feed::hex_lower(digest->sha256);
  host.add_file(big_sha, big);
  const std::string small_sha = feed::hex_lower(files::sha256_file(small)->sha256);
  host.add_file(small_sha, small);
  platform::HttpClientOptions options;
  options.user_agent = "QUILLMOR-Launcher/0.0.68";
  options.ca_bundle = fakes::test_certificates().ca_bundle.string();
  auto http = *platform::HttpClient::create(std::move(options));
  test::HttpFileSource source(http, host.url_prefix());
  const fs::path game = dir / "Gravewind";
  auto plan = [](std::string path, std::string sha, std::uint64_t size) {
    files::WantedFile f;
    f.path = std::move(path);
    f.sha256 = std::move(sha);
    f.size = size;
    return f;
  };
  const auto small_plan = plan("Morrow/Content/Paks/small.pak", small_sha, small_bytes);
  const auto big_plan = plan("Morrow/Content/Paks/big.pak", big_sha, bytes);
  // Alternating runs, the best of each: the machine's other work falls on both alike.
  const Download small_run = engine_download(source, game, small_plan);
  Download big_run;
  double curl = -1;
  const fs::path curl_out = dir / "curl.bin";
  for (int round = 0; round < kRounds; ++round) {
    const Download run = engine_download(source, game, big_plan);
    if (run.secs > 0 && (big_run.secs < 0 || run.secs < big_run.secs)) big_run.secs = run.secs;
    big_run.resident_growth = std::max(big_run.resident_growth, run.resident_growth);
    const double c = timed_run({"curl", "-s", "-o", curl_out.string(), "--cacert",
                                fakes::test_certificates().ca_bundle.string(), host.url_prefix() + big_sha});
    if (c > 0 && (curl < 0 || c < curl)) curl = c;
    fs::remove(curl_out);
  }
  std::printf("  (best of %d alternating runs each)\n", kRounds);
  print_row("file engine (write, hash, flush, stage)", bytes, big_run.secs);
  print_row("curl -o", bytes, curl);
  if (curl > 0 && big_run.secs > 0) {
    std::printf("  ratio (engine / curl throughput)           %10.2f   goal >= 0.90\n", curl / big_run.secs);
  }
  std::printf("  resident memory grown while downloading:  %.1f MiB for %.0f MiB, %.1f MiB for %.0f MiB\n",
              small_run.resident_growth / 1048576.0, small_bytes / 1048576.0,
              big_run.resident_growth / 1048576.0, bytes / 1048576.0);
  host.stop();

  // 3. The check of a tree of many small files, as a verify pass does it.
  std::printf("\nVerify of a tree of small files\n");
  const fs::path tree = dir / "tree";
  std::vector<std::pair<std::string, feed::Digest>> entries;
  std::mt19937 random(7);
  for (std::uint64_t i = 0; i < tree_files; ++i) {
    const std::string rel =
        "Morrow/Content/Part" + std::to_string(i % 100) + "/file" + std::to_string(i) + ".bin";
    const fs::path path = files::join_game_path(tree, rel);
    fs::create_directories(path.parent_path());
    std::string content(64 + random() % 8000, static_cast<char>('a' + i % 26));
    std::ofstream(path, std::ios::binary) << content;
    entries.emplace_back(rel, files::sha256_file(path)->sha256);
  }
  const auto start = Clock::now();
  std::uint64_t good = 0;
  for (const auto& [rel, expected] : entries) {
    if (files::check_no_links(tree, rel) != files::LinkCheck::Clear) continue;
    auto handle = files::open_for_reading(files::join_game_path(tree, rel));
    if (!handle || !files::is_trusted_regular_file(*handle)) continue;
    auto hashed = files::sha256_handle(*handle);
    if (hashed && hashed->sha256 == expected) ++good;
  }
  const double verify = seconds_since(start);
  std::printf("  %llu of %llu files verified in %.2f s: %.0f files/s\n",
              static_cast<unsigned long long>(good), static_cast<unsigned long long>(entries.size()), verify,
              entries.size() / verify);

  if (own_dir) fs::remove_all(dir);
  return 0;
}
