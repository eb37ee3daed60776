#include "platform/proc_tcp_table.hpp"

#include <charconv>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

namespace qlm::platform {
namespace {

// The four bytes 00 00 FF FF of a mapped IPv4 address's third word, as they lie in memory.
std::uint32_t mapped_word() {
  const unsigned char bytes[4] = {0, 0, 0xff, 0xff};
  std::uint32_t word = 0;
  std::memcpy(&word, bytes, 4);
  return word;
}

template <class Number>
std::optional<Number> parse_number(std::string_view text, int base) {
  Number value{};
  if (text.empty()) return std::nullopt;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (failure != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "0100007F:1F90": the address's words as the kernel prints them (each the word in memory, as a
// number), the port in hex.
std::optional<TcpEnd> parse_end(std::string_view text, bool v6) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view address = text.substr(0, colon);
  if (address.size() != (v6 ? 32u : 8u)) return std::nullopt;
  TcpEnd end;
  for (std::size_t i = 0; i < address.size() / 8; ++i) {
    const auto word = parse_number<std::uint32_t>(address.substr(i * 8, 8), 16);
    if (!word) return std::nullopt;
    end.words[v6 ? i : 3] = *word;
  }
  if (!v6) end.words[2] = mapped_word();
  const auto port = parse_number<std::uint16_t>(text.substr(colon + 1), 16);
  if (!port) return std::nullopt;
  end.port = *port;
  return end;
}

// The next whitespace-separated field of `line`.
std::string_view next_field(std::string_view& line) {
  const auto start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) {
    line = {};
    return {};
  }
  line.remove_prefix(start);
  const auto stop = line.find_first_of(" \t");
  const auto field = line.substr(0, stop);
  line.remove_prefix(stop == std::string_view::npos ? line.size() : stop);
  return field;
}

}  // namespace

bool TcpEnd::is_v4() const { return words[0] == 0 && words[1] == 0 && words[2] == mapped_word(); }

TcpEnd tcp_end_v4(const void* address, std::uint16_t port) {
  TcpEnd end;
  end.words[2] = mapped_word();
  std::memcpy(&end.words[3], address, 4);
  end.port = port;
  return end;
}

TcpEnd tcp_end_v6(const void* address, std::uint16_t port) {
  TcpEnd end;
  std::memcpy(end.words.data(), address, 16);
  end.port = port;
  return end;
}

std::optional<TcpSocketOwner> owner_in_tcp_table(std::string_view table, bool v6, const TcpEnd& local,
                                                 const TcpEnd& remote) {
  bool first = true;
  while (!table.empty()) {
    const auto stop = table.find('\n');
    std::string_view line = table.substr(0, stop);
    table.remove_prefix(stop == std::string_view::npos ? table.size() : stop + 1);
    if (std::exchange(first, false)) continue;  // the column names
    // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode
    std::string_view fields[10];
    for (auto& field : fields) field = next_field(line);
    if (fields[9].empty()) continue;
    const auto l = parse_end(fields[1], v6);
    const auto r = parse_end(fields[2], v6);
    if (!l || !r || l->port != local.port || r->port != remote.port) continue;
    if (l->words != local.words || r->words != remote.words) continue;
    const auto uid = parse_number<unsigned>(fields[7], 10);
    const auto inode = parse_number<unsigned long long>(fields[9], 10);
    if (!uid || !inode) return std::nullopt;
    return TcpSocketOwner{*uid, *inode != 0};
  }
  return std::nullopt;
}

std::optional<unsigned> effective_uid_in_status(std::string_view status) {
  // "Uid:\treal\teffective\tsaved\tfilesystem"
  const auto at = status.find("\nUid:");
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view line = status.substr(at + 5);
  line = line.substr(0, line.find('\n'));
  (void)next_field(line);
  return parse_number<unsigned>(next_field(line), 10);
}

}  // namespace qlm::platform
