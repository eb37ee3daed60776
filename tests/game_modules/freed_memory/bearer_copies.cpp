// No copy of the module session's access token is left in freed memory by the bearer header: the
// program's allocations are replaced here so that every block given back while a check runs is
// searched for the token first. A binary of its own: the replacement covers all of it.
#include <gtest/gtest.h>
#include <malloc.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "fakes/game_backend.hpp"
#include "fakes/module_service.hpp"
#include "fakes/test_certificates.hpp"
#include "game_modules/module_bearer.hpp"
#include "game_modules/module_http.hpp"
#include "platform/credentials/secret_text.hpp"
#include "servers/game_server_probes.hpp"
#include "updates/runtime_fixture.hpp"
#include "updates/runtime_install.hpp"
#include "updates/signed_runtime.hpp"

namespace {

thread_local const char* g_secret = nullptr;  // searched for on this thread while set
thread_local std::size_t g_secret_size = 0;
thread_local int g_found = 0;

// The whole block the heap handed out, not only the bytes asked for: a copy may sit past them.
std::size_t block_size(void* block) noexcept {
#ifdef _WIN32
  return _msize(block);
#else
  return malloc_usable_size(block);
#endif
}

void search_freed(void* block) noexcept {
  if (!block || !g_secret) return;
  const std::string_view freed(static_cast<const char*>(block), block_size(block));
  if (freed.find(std::string_view(g_secret, g_secret_size)) != std::string_view::npos) ++g_found;
}

}  // namespace

// The replacements pair new with malloc and delete with free on purpose; a compiler that inlines
// them into a caller would take that pairing for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept {
  if (g_secret) {
    search_freed(p);
  } else if (p) {
    // Blocks given back anywhere else are wiped: the in-process fake services keep the header
    // they received, and a block of theirs reused and freed by the checked thread would otherwise
    // carry their copy into the search.
    std::memset(p, 0, block_size(p));
  }
  std::free(p);
}
void operator delete[](void* p) noexcept { ::operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { ::operator delete(p); }

// The in-process fakes' TLS library decrypts what they receive, the bearer header among it, into
// blocks it gives back with free(), past the wiping above: a block of its own reused by the
// checked thread would carry that copy into the search. Its blocks are wiped too.
namespace {

void* tls_malloc(std::size_t size, const char*, int) { return std::malloc(size ? size : 1); }

void tls_free(void* block, const char*, int) {
  if (block) std::memset(block, 0, block_size(block));
  std::free(block);
}

void* tls_realloc(void* block, std::size_t size, const char* file, int line) {
  if (!block) return tls_malloc(size, file, line);
  void* moved = tls_malloc(size, file, line);
  if (!moved) return nullptr;
  std::memcpy(moved, block, std::min(size, block_size(block)));
  tls_free(block, file, line);
  return moved;
}

// Before the library's first allocation, which refuses the change: ahead of the other
// initialisers of the program.
struct TlsBlocksWiped {
  bool set = CRYPTO_set_mem_functions(tls_malloc, tls_realloc, tls_free) == 1;
};
__attribute__((init_priority(101))) const TlsBlocksWiped tls_blocks;

}  // namespace

namespace qlm::game_modules {
namespace {

// Counts the freed blocks that held the secret while `work` ran on this thread.
template <class Work>
int freed_copies(std::string_view secret, Work&& work) {
  g_secret = secret.data();
  g_secret_size = secret.size();
  g_found = 0;
  work();
  g_secret = nullptr;
  return g_found;
}

const std::string kToken = "msa_" + std::string(60, 'k') + "-the-token";

TEST(BearerCopies, TheHeaderIsBuiltWithoutACopyOfTheToken) {
#ifdef _WIN32
  // Linked into the program there. Elsewhere the shared library has allocated before the
  // program starts and keeps its own functions (no run there has shown a copy of its).
  ASSERT_TRUE(tls_blocks.set);
#endif
  const platform::SecretText token(kToken);
  // What the header was built as before: the token's temporary copy goes back unwiped.
  EXPECT_GT(freed_copies(kToken,
                         [&] {
                           std::string value = "Bearer " + std::string(token.reveal());
                           platform::wipe_string(value);
                         }),
            0);
  bool built = false;
  EXPECT_EQ(freed_copies(kToken,
                         [&] {
                           std::string value = bearer_value(token.reveal());
                           built = value.starts_with("Bearer msa_") && value.ends_with("-the-token");
                           platform::wipe_string(value);
                         }),
            0);
  EXPECT_TRUE(built);
}

TEST(BearerCopies, ASentRequestLeavesNoCopyBehind) {
  ::setenv("QLM_CA_BUNDLE", fakes::test_certificates().ca_bundle.string().c_str(), 1);
  fakes::ModuleServiceFake fake;
  // Generous limits: the case is about copies, and a first TLS handshake of a loaded machine can take
  // seconds.
  SharedModuleClient shared({std::chrono::seconds(30), std::chrono::seconds(30), 16'384});
  auto client = shared.get();
  ASSERT_TRUE(client);
  const platform::SecretText token(kToken);
  BearerRequest request;
  request.method = platform::HttpMethod::Post;
  request.url = fake.news_base() + "/gamename/v1/availability";
  request.access_token = token.reveal();
  const std::string body = R"({"name":"Ann"})";
  request.json_body = body;
  std::optional<long> status;
  std::string why;
  EXPECT_EQ(freed_copies(kToken,
                         [&] {
                           auto sent = send_bearer_request(**client, request);
                           if (sent)
                             status = sent->status;
                           else
                             why = sent.error().code;
                         }),
            0);
  EXPECT_EQ(status, 401) << why;  // the fake knows no such session: answered, not sent astray
  ASSERT_EQ(fake.requests().size(), 1u);
  EXPECT_EQ(fake.requests()[0].header("Authorization"), "Bearer " + kToken);
}

// Every other sender of a token builds its header with the same builder and wipes it: the runtime
// install (its manifest, its library and its content pak) and the server policy of a local
// backend leave no copy of theirs either.
TEST(BearerCopies, EverySenderLeavesNoCopyBehind) {
  {
    test::RuntimeFixture fx;
    fx.token = "rst_" + std::string(60, 'r') + "-runtime-token";
    test::write_file(fx.binaries() / "Ashveil.dll", "old library");
    test::SignedRuntime(fx.host(), "new library")
        .pak("Morrow/Content/Paks/runtime_extra.pak", "pak bytes")
        .publish("beta");
    const auto parts = fx.parts();
    bool installed = false;
    std::string why;
    EXPECT_EQ(freed_copies(fx.token,
                           [&] {
                             auto run = updates::run_runtime_update(parts, "beta", fx.server());
                             installed = run.has_value();
                             if (!run) why = run.error().text();
                           }),
              0);
    EXPECT_TRUE(installed) << why;
    std::size_t carried = 0;
    for (const auto& r : fx.host().requests())
      if (r.header("Authorization") == "Bearer " + fx.token) ++carried;
    EXPECT_EQ(carried, 3u);  // the manifest, the library and the pak
  }
  {
    ::setenv("QLM_CA_BUNDLE", fakes::test_certificates().ca_bundle.string().c_str(), 1);
    fakes::GameBackendFake backend;
    const std::string server_token = "srv_" + std::string(60, 's') + "-server-token";
    const servers::ServerScopedToken token{"lan", platform::SecretText(server_token)};
    bool answered = false;
    std::string why;
    EXPECT_EQ(freed_copies(server_token,
                           [&] {
                             auto policy = servers::fetch_server_policy(
                                 servers::LocalServerBackend{"lan", backend.base_url()}, token);
                             answered = policy.has_value();
                             if (!policy) why = policy.error().text();
                           }),
              0);
    EXPECT_TRUE(answered) << why;
  }
}

}  // namespace
}  // namespace qlm::game_modules
