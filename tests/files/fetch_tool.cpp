// A separate process that runs one verified download, for the tests that kill it mid-transfer
// or give it a file-size limit (a full disk):
//   qlm_fetch_tool CA_BUNDLE URL_PREFIX GAME_FOLDER PATH SHA256 SIZE BLOCKS_FILE|- SPEED_LIMIT
//   FILE_SIZE_LIMIT|0
// Prints "ok" or the failure and exits 0 or 1.
#include <signal.h>
#include <sys/resource.h>

#include <fstream>
#include <iostream>

#include "files/download_fixture.hpp"

int main(int argc, char** argv) {
  using namespace qlm;
  if (argc != 10) {
    std::cerr << "usage: qlm_fetch_tool CA_BUNDLE URL_PREFIX GAME PATH SHA256 SIZE BLOCKS|- LIMIT FSIZE\n";
    return 2;
  }
  files::WantedFile file;
  file.path = argv[4];
  file.sha256 = argv[5];
  file.size = std::stoull(argv[6]);
  if (std::string(argv[7]) != "-") {
    std::ifstream in(argv[7]);
    file.blocks.emplace();
    for (std::string line; std::getline(in, line);) file.blocks->push_back(line);
  }
  files::DownloadControl control;
  control.speed_limit = std::stoull(argv[8]);
  if (const auto limit = std::stoull(argv[9]); limit > 0) {
    ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG, as on a full disk
    const rlimit r{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &r);
  }
  test::HttpFileSource source(test::test_http_client(true, argv[1]), argv[2]);
  const std::filesystem::path game = argv[3];
  auto done =
      files::download_game_file(source, game, file, files::join_game_path(game, file.path), control, {});
  std::cout << (done ? "ok" : files::download_error_text(done.error())) << std::endl;
  return done ? 0 : 1;
}
