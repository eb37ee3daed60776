#include "fakes/open_connections.hpp"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace qlm::fakes {

namespace {

void shut(int socket) {
#ifdef _WIN32
  ::shutdown(static_cast<SOCKET>(socket), SD_BOTH);
#else
  ::shutdown(socket, SHUT_RDWR);
#endif
}

// What a session carries: whom to tell when it is freed, and its socket.
struct Tracked {
  OpenConnections* owner;
  int socket;
};

}  // namespace

// OpenSSL's callbacks are plain functions; they reach the tracker through ex-data slots.
struct OpenConnectionsCalls {
  static int context_slot() {
    static const int slot = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return slot;
  }

  // The session's entry goes when the session is freed, which the server does before it closes
  // the socket: a number in the set is always a socket of this service.
  static void freed(void*, void* entry, CRYPTO_EX_DATA*, int, long, void*) {
    auto* tracked = static_cast<Tracked*>(entry);
    if (tracked == nullptr) return;
    tracked->owner->closed(tracked->socket);
    delete tracked;
  }

  static int session_slot() {
    static const int slot = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, &freed);
    return slot;
  }

  static void info(const SSL* session, int where, int) {
    if ((where & SSL_CB_HANDSHAKE_START) == 0) return;
    auto* ssl = const_cast<SSL*>(session);
    if (SSL_get_ex_data(ssl, session_slot()) != nullptr) return;  // a later handshake of one session
    auto* owner = static_cast<OpenConnections*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), context_slot()));
    const int socket = SSL_get_fd(ssl);
    if (owner == nullptr || socket < 0) return;
    if (SSL_set_ex_data(ssl, session_slot(), new Tracked{owner, socket}) != 1) return;
    owner->opened(socket);
  }
};

OpenConnections::OpenConnections(SSL_CTX* context) {
  OpenConnectionsCalls::session_slot();
  SSL_CTX_set_ex_data(context, OpenConnectionsCalls::context_slot(), this);
  SSL_CTX_set_info_callback(context, &OpenConnectionsCalls::info);
}

void OpenConnections::end_all() {
  std::lock_guard held(mutex_);
  ending_ = true;
  for (const int socket : sockets_) shut(socket);
}

void OpenConnections::opened(int socket) {
  std::lock_guard held(mutex_);
  sockets_.insert(socket);
  if (ending_) shut(socket);
}

void OpenConnections::closed(int socket) {
  std::lock_guard held(mutex_);
  sockets_.erase(socket);
}

}  // namespace qlm::fakes
