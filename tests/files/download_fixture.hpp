#pragma once
// Shared by the download tests: a content host, a file source over the real transport, a game
// folder in a temp folder, and plan files made from bytes.
#include <fstream>
#include <string>

#include "fakes/content_host.hpp"
#include "fakes/test_certificates.hpp"
#include "files/game_paths.hpp"
#include "files/http_file_source.hpp"
#include "files/verified_download.hpp"
#include "platform/sha256_stream.hpp"
#include "support/temp_folder.hpp"

namespace qlm::test {

inline std::string sha_hex(std::string_view bytes) {
  platform::Sha256Stream s;
  s.update({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  return feed::hex_lower(s.finish());
}

// Bytes that differ from block to block and position to position.
inline std::string pattern(std::size_t size, unsigned seed = 1) {
  std::string out(size, '\0');
  std::uint32_t x = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < size; ++i) {
    x = x * 1664525u + 1013904223u;
    out[i] = static_cast<char>(x >> 24);
  }
  return out;
}

inline std::vector<std::string> block_digests(std::string_view bytes) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at < bytes.size(); at += files::kBlockBytes) {
    out.push_back(sha_hex(bytes.substr(at, files::kBlockBytes)));
  }
  return out;
}

// Trusts the test authority of this process, or the bundle given (a child process of a test).
inline std::shared_ptr<platform::HttpClient> test_http_client(bool trust = true, std::string ca_bundle = {}) {
  platform::HttpClientOptions options;
  options.user_agent = "QUILLMOR-Launcher/0.0.68";
  if (!ca_bundle.empty())
    options.ca_bundle = std::move(ca_bundle);
  else if (trust)
    options.ca_bundle = fakes::test_certificates().ca_bundle.string();
  options.read_timeout = std::chrono::milliseconds(3000);
  return *platform::HttpClient::create(std::move(options));
}

// Writes the file, creating its folders.
inline void put_file(const std::filesystem::path& p, std::string_view bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct DownloadBench {
  fakes::ContentHost host;
  HttpFileSource source{test_http_client(), host.url_prefix()};
  TempFolder temp;
  std::filesystem::path game = temp.path() / "Gravewind";

  files::WantedFile plan(const std::string& path, const std::string& bytes, bool blocks = false) {
    files::WantedFile file;
    file.path = path;
    file.size = bytes.size();
    file.sha256 = host.add(bytes);
    if (blocks) file.blocks = block_digests(bytes);
    return file;
  }
  std::filesystem::path target(const files::WantedFile& file) const {
    return files::join_game_path(game, file.path);
  }
  std::filesystem::path part(const files::WantedFile& file) const {
    return files::path_with_suffix(target(file), files::kPartSuffix);
  }
  std::filesystem::path fresh(const files::WantedFile& file) const {
    return files::path_with_suffix(target(file), files::kNewSuffix);
  }
};

}  // namespace qlm::test
