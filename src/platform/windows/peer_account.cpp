#include "platform/peer_account.hpp"

// winsock2 before windows.h (which current_user.hpp includes).
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/proc_tcp_table.hpp"
#include "platform/windows/current_user.hpp"
#include "platform/windows/peer_process.hpp"
#include "platform/windows/under_wine.hpp"

namespace qlm::platform {
namespace {

using ExtendedTcpTableFn = DWORD(WINAPI*)(PVOID, PDWORD, BOOL, ULONG, TCP_TABLE_CLASS, ULONG);

// Loaded from the system folder only, when first asked, so no library beside the program stands
// in for it.
ExtendedTcpTableFn find_tcp_table() {
  static const ExtendedTcpTableFn found = [] {
    HMODULE module = LoadLibraryExW(L"iphlpapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module) return static_cast<ExtendedTcpTableFn>(nullptr);
    return reinterpret_cast<ExtendedTcpTableFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "GetExtendedTcpTable")));
  }();
  return found;
}

// The table of one address family with each connection's owning process; empty on a failure.
std::vector<unsigned char> tcp_table(ULONG family) {
  const auto get = find_tcp_table();
  if (!get) return {};
  std::vector<unsigned char> table;
  DWORD size = 0;
  for (int attempt = 0; attempt < 8; ++attempt) {
    table.resize(size);
    const DWORD status =
        get(table.empty() ? nullptr : table.data(), &size, FALSE, family, TCP_TABLE_OWNER_PID_ALL, 0);
    if (status == NO_ERROR) return table;
    if (status != ERROR_INSUFFICIENT_BUFFER) return {};
    // Connections come and go between the calls: a busy machine's table grows by hundreds.
    size += size / 4 + 64 * sizeof(MIB_TCP6ROW_OWNER_PID);
  }
  return {};
}

// Both ends as IPv6 addresses (an IPv4 one mapped); ports in network order.
struct End {
  unsigned char address[16]{};
  std::uint16_t port = 0;
};

bool end_of(const sockaddr_storage& storage, End& end) {
  if (storage.ss_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(storage);
    end.address[10] = end.address[11] = 0xff;
    std::memcpy(end.address + 12, &in.sin_addr, 4);
    end.port = in.sin_port;
    return true;
  }
  if (storage.ss_family == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(storage);
    std::memcpy(end.address, &in6.sin6_addr, 16);
    end.port = in6.sin6_port;
    return true;
  }
  return false;
}

bool mapped_v4(const End& end) {
  static constexpr unsigned char prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  return std::memcmp(end.address, prefix, sizeof prefix) == 0;
}

// The process whose socket's local end is the peer and whose remote end is us; 0 when none.
DWORD owning_process(const End& peer, const End& ours) {
  const auto port_of = [](DWORD field) { return static_cast<std::uint16_t>(field & 0xffff); };
  if (mapped_v4(peer) && mapped_v4(ours)) {
    const auto table = tcp_table(AF_INET);
    if (table.size() >= sizeof(DWORD)) {
      const auto* rows = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(table.data());
      for (DWORD i = 0; i < rows->dwNumEntries; ++i) {
        const auto& row = rows->table[i];
        if (port_of(row.dwLocalPort) != peer.port || port_of(row.dwRemotePort) != ours.port) continue;
        if (std::memcmp(&row.dwLocalAddr, peer.address + 12, 4) != 0 ||
            std::memcmp(&row.dwRemoteAddr, ours.address + 12, 4) != 0)
          continue;
        if (row.dwState == MIB_TCP_STATE_TIME_WAIT) return 0;
        return row.dwOwningPid;
      }
    }
  }
  const auto table = tcp_table(AF_INET6);
  if (table.size() < sizeof(DWORD)) return 0;
  const auto* rows = reinterpret_cast<const MIB_TCP6TABLE_OWNER_PID*>(table.data());
  for (DWORD i = 0; i < rows->dwNumEntries; ++i) {
    const auto& row = rows->table[i];
    if (port_of(row.dwLocalPort) != peer.port || port_of(row.dwRemotePort) != ours.port) continue;
    if (std::memcmp(row.ucLocalAddr, peer.address, 16) != 0 ||
        std::memcmp(row.ucRemoteAddr, ours.address, 16) != 0)
      continue;
    if (row.dwState == MIB_TCP_STATE_TIME_WAIT) return 0;
    return row.dwOwningPid;
  }
  return 0;
}

PeerAccount process_account(DWORD pid) {
  if (pid == 0) return PeerAccount::unknown;
  if (pid == GetCurrentProcessId()) return PeerAccount::own;
  const auto* own = windows::current_user_sid();
  if (own == nullptr) return PeerAccount::unknown;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return PeerAccount::unknown;
  HANDLE token = nullptr;
  const bool opened = OpenProcessToken(process, TOKEN_QUERY, &token) != 0;
  CloseHandle(process);
  if (!opened) return PeerAccount::unknown;
  const auto sid = windows::token_user_sid(token);
  CloseHandle(token);
  if (!sid) return PeerAccount::unknown;
  return *sid == *own ? PeerAccount::own : PeerAccount::other;
}

// Under Wine the account is the uid of the system underneath (every program of a prefix has the
// same user SID), and Wine's TCP table knows only the sockets of its own programs (not the Linux
// browser the opener starts) and takes a second or more to make on a busy machine. The peer's
// owner is then read as Linux tells it, from the kernel's tables, against this process's uid.
std::optional<std::string> unix_file_text(const char* unix_path) {
  using DosNameFn = WCHAR*(CDECL*)(const char*);
  static const DosNameFn dos_name = reinterpret_cast<DosNameFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
  if (!dos_name) return std::nullopt;
  WCHAR* name = dos_name(unix_path);
  if (name == nullptr) return std::nullopt;
  std::ifstream in(std::filesystem::path(name), std::ios::binary);
  HeapFree(GetProcessHeap(), 0, name);
  if (!in) return std::nullopt;
  return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

PeerAccount unix_peer_account(const End& peer, const End& ours) {
  const auto status = unix_file_text("/proc/self/status");
  const auto own_uid = status ? effective_uid_in_status(*status) : std::nullopt;
  if (!own_uid) return PeerAccount::unknown;
  const auto peer_end = tcp_end_v6(peer.address, ntohs(peer.port));
  const auto our_end = tcp_end_v6(ours.address, ntohs(ours.port));
  std::optional<TcpSocketOwner> owner;
  // A table read while connections come and go may miss a row, so a row not found is looked
  // for again.
  for (int attempt = 0; attempt < 3 && !owner; ++attempt) {
    if (peer_end.is_v4() && our_end.is_v4())
      if (const auto table = unix_file_text("/proc/net/tcp"))
        owner = owner_in_tcp_table(*table, false, peer_end, our_end);
    if (!owner)
      if (const auto table = unix_file_text("/proc/net/tcp6"))
        owner = owner_in_tcp_table(*table, true, peer_end, our_end);
  }
  if (!owner || !owner->held) return PeerAccount::unknown;
  return owner->uid == *own_uid ? PeerAccount::own : PeerAccount::other;
}

bool ends_of(SocketHandle connection, End& peer, End& ours) {
  sockaddr_storage local{}, remote{};
  int local_size = sizeof local, remote_size = sizeof remote;
  const auto socket = static_cast<SOCKET>(connection);
  if (::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &local_size) != 0 ||
      ::getpeername(socket, reinterpret_cast<sockaddr*>(&remote), &remote_size) != 0)
    return false;
  return end_of(local, ours) && end_of(remote, peer);
}

}  // namespace

namespace windows {

DWORD peer_process_of(SocketHandle connection) {
  End peer, ours;
  return ends_of(connection, peer, ours) ? owning_process(peer, ours) : 0;
}

PeerAccount account_of_process(DWORD pid) { return process_account(pid); }

}  // namespace windows

PeerAccount loopback_peer_account(SocketHandle connection) {
  End peer, ours;
  if (!ends_of(connection, peer, ours)) return PeerAccount::unknown;
  if (windows::under_wine()) return unix_peer_account(peer, ours);
  return process_account(owning_process(peer, ours));
}

}  // namespace qlm::platform
