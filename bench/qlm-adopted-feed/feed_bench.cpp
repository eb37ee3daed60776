// Verification cost of the largest release the feed accepts, and the JSON reader's throughput.
// Goal: a full verification dominated by SHA-256 and three Ed25519 checks, well under 50 ms.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "qlm-adopted-feed/feed.hpp"
#include "release_fixture.hpp"

namespace {

using namespace qlm::feed;
using fixture::Json;
using fixture::ReleaseFixture;

Json blocks(std::size_t n, const std::string& salt) {
  Json list = Json::array();
  for (std::size_t i = 0; i < n; ++i) list.push_back(fixture::sha_hex(salt + std::to_string(i)));
  return list;
}

// Every distinct file the fixed paths allow (twelve: an overlay cannot hold more), each with its
// full block list, the total just under 8 GiB, and the payload padded with whitespace to 4 MiB.
struct LargestRelease {
  std::string envelope;
  std::string guard;

  LargestRelease() {
    ReleaseFixture r;
    struct F {
      std::string path, role, group, artifact_role, artifact_name;
      std::uint64_t size;
    };
    const std::uint64_t mib = 1048576;
    std::vector<F> files = {
        {"Morrow/Binaries/Win64/Ashveil.dll", "INTERNAL_SERVER", "base", "INTERNAL_SERVER", "Ashveil.dll",
         70 * mib},
        {"Morrow/Binaries/Win64/winmm.dll", "UDP_PROXY", "base", "UDP_PROXY", "winmm.dll", 70 * mib},
        {"Morrow/Binaries/Win64/AshveilTransport.dll", "TRANSPORT_MODULE", "base", "TRANSPORT_MODULE",
         "AshveilTransport.dll", 70 * mib},
        {"Morrow/Binaries/Win64/p2p-admission-public.xy", "ADMISSION_KEY", "base", "ADMISSION_KEY",
         "p2p-admission-public.xy", 70 * mib},
        {"Morrow/Binaries/Win64/AshveilDlss.dll", "OPTIONAL", "dlss", "", "", 70 * mib},
        {"Morrow/Binaries/Win64/nvngx_dlss.dll", "OPTIONAL", "dlss", "", "", 70 * mib},
        {"qlm-start.exe", "STARTER", "base", "", "", 70 * mib},
    };
    for (const char* pak :
         {"Morrow/Content/Paks/zzz_ashveil_trade_P.pak", "Morrow/Content/Paks/zzz_ashveil_market_P.pak",
          "Morrow/Content/Paks/zzz_ashveil_dunsmere_P.pak", "Morrow/Content/Paks/zzz_ashveil_inventory_P.pak",
          "Engine/Programs/CrashReportClient/Content/Paks/zzz_ashveil_crashreporter_P.pak"}) {
      files.push_back({pak, "CONTENT_PAK", "base", "CONTENT_PAK", pak, 1536 * mib});
    }
    Json entries = Json::array();
    Json artifacts = Json::array();
    for (const auto& f : files) {
      Json e = fixture::file_entry(f.path, f.role, f.size, f.group);
      e["blocks"] = blocks((f.size + mib - 1) / mib, f.path);
      entries.push_back(e);
      if (!f.artifact_role.empty()) {
        artifacts.push_back(ReleaseFixture::artifact(f.artifact_role, f.artifact_name, f.path, f.size));
      }
    }
    r.payload["files"] = entries;
    r.guard_payload["artifacts"] = artifacts;
    std::string body = r.payload_text();
    body.insert(1, std::string(kMaxPayloadBytes - body.size(), ' '));
    r.raw_payload = body;
    envelope = r.envelope_file();
    guard = r.guard_file();
    if (fixture::verify_release(envelope, guard, fixture::make_context()) != 255) std::abort();
  }
};

const LargestRelease& largest() {
  static const LargestRelease release;
  return release;
}

void BM_VerifyLargestRelease(benchmark::State& state) {
  const auto& r = largest();
  const auto ctx = fixture::make_context();
  for (auto _ : state) {
    benchmark::DoNotOptimize(fixture::verify_release(r.envelope, r.guard, ctx));
  }
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * (r.envelope.size() + r.guard.size())));
  state.counters["envelope_bytes"] = static_cast<double>(r.envelope.size());
}
BENCHMARK(BM_VerifyLargestRelease)->Unit(benchmark::kMillisecond);

void BM_ReadLargestEnvelope(benchmark::State& state) {
  const auto& r = largest();
  for (auto _ : state) benchmark::DoNotOptimize(read_overlay_envelope(as_bytes(r.envelope)));
}
BENCHMARK(BM_ReadLargestEnvelope)->Unit(benchmark::kMillisecond);

void BM_Sha256FourMiB(benchmark::State& state) {
  const Bytes data(kMaxPayloadBytes, 0x5a);
  for (auto _ : state) benchmark::DoNotOptimize(sha256_digest(data));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Sha256FourMiB)->Unit(benchmark::kMillisecond);

void BM_Ed25519Verify(benchmark::State& state) {
  const auto& key = fixture::overlay_stable_key();
  const Signature sig = fixture::sign(key, "statement");
  const TrustedKey entry{key.public_key, "k", {0}, 1, KeyKind::Overlay, false};
  for (auto _ : state) benchmark::DoNotOptimize(verify_with_key(entry, as_bytes("statement"), sig));
}
BENCHMARK(BM_Ed25519Verify)->Unit(benchmark::kMicrosecond);

// 4 MiB of feed JSON: one array of file-like records, within the guard documents' limits.
void BM_ParseFourMiBOfJson(benchmark::State& state) {
  std::string text = "{\"files\":[";
  for (int i = 0; text.size() < kMaxPayloadBytes - 200; ++i) {
    if (i > 0) text += ",";
    text += "{\"path\":\"Morrow/Content/Paks/file_" + std::to_string(i) +
            ".pak\",\"size\":" + std::to_string(i * 7919) + ",\"sha256\":\"" +
            fixture::sha_hex(std::to_string(i)) + "\",\"required\":true,\"ratio\":0.5}";
  }
  text += "]}";
  const JsonLimits limits{16, 65536, 256, false};
  if (!parse_feed_json(text, limits)) std::abort();
  for (auto _ : state) benchmark::DoNotOptimize(parse_feed_json(text, limits));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseFourMiBOfJson)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
