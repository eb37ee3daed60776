#pragma once
// Overlay releases with real file contents, signed with the tests' key table, and their
// publication on a TLS content host laid out as the feed is: the signed index at
// /overlay/CHANNEL/windows-x86_64, the guard manifest at /guard-manifests/CHANNEL/windows-x86_64/SEQ
// and the files at /overlay/CHANNEL/files/SHA256.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "fakes/content_host.hpp"
#include "qlm-adopted-feed/release_fixture.hpp"

namespace qlm::test {

struct FeedFile {
  std::string path;
  std::string role;
  std::string content;
  std::string group = "base";
};

// The three files of a release: the runtime library, a content pak and the starter program,
// with contents that differ per tag.
inline std::vector<FeedFile> release_files(const std::string& tag) {
  return {
      {"Morrow/Binaries/Win64/Ashveil.dll", "INTERNAL_SERVER",
       "ashveil library " + tag + std::string(3000, 'a')},
      {"Morrow/Content/Paks/zzz_ashveil_trade_P.pak", "CONTENT_PAK",
       "trade pak " + tag + std::string(5000, 'p')},
      {"qlm-start.exe", "STARTER", "starter " + tag},
  };
}

// The runtime's proxy library, which a complete release carries beside Ashveil.dll.
inline FeedFile proxy_file(const std::string& tag) {
  return {"Morrow/Binaries/Win64/winmm.dll", "UDP_PROXY", "winmm proxy " + tag + std::string(2000, 'w')};
}

inline FeedFile dlss_file(const std::string& tag) {
  return {"Morrow/Binaries/Win64/nvngx_dlss.dll", "OPTIONAL", "upscaler " + tag, "dlss"};
}

struct SignedRelease {
  std::string channel;
  std::uint64_t sequence = 0;
  std::string envelope;
  std::string guard;
  std::vector<FeedFile> files;
};

inline std::string content_sha(const std::string& content) { return feed::fixture::sha_hex(content); }

// A release of `channel` at `sequence`; `edit` may change the fixture before it is signed.
// A UTC date-time `days` from now (negative: before), in the release's own form.
inline std::string release_time_from_now(int days) {
  using namespace std::chrono;
  const auto at = floor<seconds>(system_clock::now()) + std::chrono::days(days);
  const auto day = floor<std::chrono::days>(at);
  const year_month_day date(day);
  const hh_mm_ss time(at - day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

// An edit that dates a release as current on the real clock, with the fixture's lifetimes (20 days
// for the release, 182 for its guard): for a launcher that checks it against the system's time,
// where the fixture's own dates are fixed around its test clock.
inline void dated_from_now(feed::fixture::ReleaseFixture& fixture) {
  fixture.payload["issuedAt"] = fixture.guard_payload["issuedAt"] = release_time_from_now(-10);
  fixture.payload["expiresAt"] = release_time_from_now(10);
  fixture.guard_payload["expiresAt"] = release_time_from_now(172);
}

inline SignedRelease sign_release(const std::string& channel, std::uint64_t sequence, std::uint64_t minimum,
                                  std::vector<FeedFile> files,
                                  const std::function<void(feed::fixture::ReleaseFixture&)>& edit = {}) {
  using feed::fixture::Json;
  feed::fixture::ReleaseFixture fixture(channel);
  if (channel != "stable") {
    fixture.overlay_signer = &feed::fixture::overlay_dev_key();
    fixture.overlay_key_id = std::string(feed::fixture::kOverlayDevId);
    fixture.with_approval = false;
  }
  Json entries = Json::array();
  Json artifacts = Json::array();
  for (const auto& f : files) {
    entries.push_back(Json{{"path", f.path},
                           {"role", f.role},
                           {"size", f.content.size()},
                           {"sha256", content_sha(f.content)},
                           {"group", f.group}});
    if (f.role == "INTERNAL_SERVER" || f.role == "UDP_PROXY" || f.role == "CONTENT_PAK" ||
        f.role == "STARTER") {
      const std::string role = f.role == "STARTER" ? "LAUNCHER" : f.role;
      // The runtime's two libraries are pinned by their file names, the rest by their paths.
      const std::string name = f.role == "INTERNAL_SERVER" ? "Ashveil.dll"
                               : f.role == "UDP_PROXY"     ? "winmm.dll"
                                                           : f.path;
      artifacts.push_back(Json{{"name", name},
                               {"role", role},
                               {"size", f.content.size()},
                               {"sha256", content_sha(f.content)},
                               {"required", false}});
    }
  }
  // An artifact that pins no file of the release counts as informational.
  artifacts.push_back(
      feed::fixture::ReleaseFixture::artifact("GAME", "Gravewind.exe", "Gravewind.exe", 123456));
  fixture.payload["sequence"] = sequence;
  fixture.payload["minimumSequence"] = minimum;
  fixture.payload["version"] = "1." + std::to_string(sequence) + ".0";
  fixture.payload["files"] = entries;
  fixture.guard_payload["sequence"] = sequence;
  fixture.guard_payload["artifacts"] = artifacts;
  if (edit) edit(fixture);
  SignedRelease release;
  release.channel = channel;
  release.sequence = sequence;
  release.guard = fixture.guard_file();
  release.envelope = fixture.envelope_file();
  release.files = std::move(files);
  return release;
}

inline std::string index_path(const std::string& channel) {
  return "/overlay/" + channel + "/windows-x86_64";
}
inline std::string guard_path(const std::string& channel, std::uint64_t sequence) {
  return "/guard-manifests/" + channel + "/windows-x86_64/" + std::to_string(sequence);
}

// The release becomes the channel's current one; its files are served by digest.
inline void publish_release(fakes::ContentHost& host, const SignedRelease& release) {
  for (const auto& f : release.files) host.add(f.content);
  host.publish(guard_path(release.channel, release.sequence), release.guard);
  host.publish(index_path(release.channel), release.envelope);
}

// A host laid out as the feed: files under every channel's files prefix.
inline std::unique_ptr<fakes::ContentHost> make_feed_host() {
  auto host = std::make_unique<fakes::ContentHost>("/overlay/stable/files/");
  host->serve_under("/overlay/beta/files/");
  host->serve_under("/overlay/dev/files/");
  return host;
}

}  // namespace qlm::test
