// The runtime install in a process of its own, for the test that kills it (SIGKILL,
// TerminateProcess): argv = {program, binaries folder, manifest address, reference address,
// content-pak record}.
#include <cstdio>
#include <string>

#include "servers/server_resolution.hpp"
#include "support/system_roots.hpp"
#include "updates/runtime_install.hpp"

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  using namespace qlm;
  updates::RuntimeParts parts;
  const std::string url = argv[2];
  parts.manifest_url = [url](std::string_view) -> std::expected<std::string, app::CodedError> { return url; };
  parts.reference_url = argv[3];
  parts.ledger_path = std::filesystem::path(argv[4]);
  parts.game_running = []() -> std::expected<bool, app::CodedError> { return false; };
  servers::ResolvedServer server;
  server.entry.id = "official";
  server.entry.kind = servers::ServerKind::official;
  server.game_exe = std::filesystem::path(argv[1]) / "Gravewind-Win64-Shipping.exe";
  test::settle_system_roots();  // before the kill window opens
  std::fputc('r', stdout);
  std::fflush(stdout);
  auto status = updates::run_runtime_update(parts, "stable", server);
  if (!status) std::fprintf(stderr, "%s\n", status.error().text().c_str());
  return status ? 0 : 3;
}
