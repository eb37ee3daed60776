#include "app/session_history.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "app/json_tree.hpp"
#include "app/log_writer.hpp"

namespace qlm::app {
namespace {

constexpr std::uintmax_t kMaxRecord = 1 << 20;

struct StoredSessionMetadata {
  std::string launch_session_id, started_at, account_id, channel, auth_scope = "official";
  std::optional<std::uint32_t> exit_code;
  std::optional<std::string> exited_at;
};

std::optional<StoredSessionMetadata> read_metadata(const JsonNode& root) {
  if (root.kind != JsonNode::Kind::object) return std::nullopt;
  StoredSessionMetadata m;
  bool has_id = false;
  std::vector<std::string> seen;
  for (const auto& [key, value] : root.members) {
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) return std::nullopt;  // a member given twice
    seen.push_back(key);
    auto text = [&](std::string& out) {
      if (value.kind != JsonNode::Kind::string) return false;
      out = value.text;
      return true;
    };
    if (key == "launchSessionId") {
      if (!text(m.launch_session_id)) return std::nullopt;
      has_id = true;
    } else if (key == "startedAt") {
      if (!text(m.started_at)) return std::nullopt;
    } else if (key == "accountId") {
      if (!text(m.account_id)) return std::nullopt;
    } else if (key == "channel") {
      if (!text(m.channel)) return std::nullopt;
    } else if (key == "authScope") {
      if (!text(m.auth_scope)) return std::nullopt;
    } else if (key == "exitCode") {
      if (value.kind == JsonNode::Kind::null) continue;
      // A 32-bit integer in either form: a writer that keeps codes signed writes a crash's
      // 0xC0000005 as -1073741819; both read as the same unsigned code.
      if (value.kind == JsonNode::Kind::negative && value.negative >= -2147483648LL) {
        m.exit_code = static_cast<std::uint32_t>(static_cast<std::int32_t>(value.negative));
      } else if (value.kind == JsonNode::Kind::unsigned_int && value.unsigned_int <= 0xFFFFFFFFu) {
        m.exit_code = static_cast<std::uint32_t>(value.unsigned_int);
      } else {
        return std::nullopt;
      }
    } else if (key == "exitedAt") {
      if (value.kind == JsonNode::Kind::null) continue;
      if (value.kind != JsonNode::Kind::string) return std::nullopt;
      m.exited_at = value.text;
    }
  }
  if (!has_id) return std::nullopt;
  return m;
}

std::optional<std::string> read_small_file(const std::filesystem::path& p) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(p, ec);
  if (ec || !std::filesystem::is_regular_file(status)) return std::nullopt;
  const auto size = std::filesystem::file_size(p, ec);
  if (ec || size > kMaxRecord) return std::nullopt;
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

[[nodiscard]] std::expected<std::filesystem::path, CodedError> session_logs_root() {
  auto logs = log_folder();
  if (!logs) return std::unexpected(CodedError{"CORE_LAUNCH_LOG_FOLDER"});
  return *logs / "Sessions";
}

std::optional<std::filesystem::path> newest_session_folder(const std::filesystem::path& root) {
  std::error_code ec;
  std::filesystem::directory_iterator it(root, ec);
  if (ec) return std::nullopt;
  std::optional<std::filesystem::path> best;
  std::filesystem::file_time_type best_time{};
  for (const auto& entry : it) {
    std::error_code e;
    // A link is never a session folder, whatever it points at.
    const auto status = entry.symlink_status(e);
    if (e || !std::filesystem::is_directory(status)) continue;
    const auto t = entry.last_write_time(e);
    if (e) continue;
    if (!best || t > best_time) {
      best = entry.path();
      best_time = t;
    }
  }
  return best;
}

std::size_t recent_sessions_limit(std::optional<std::uint32_t> requested) {
  return std::clamp<std::size_t>(requested.value_or(5), 1, 20);
}

std::vector<RecentSession> recent_sessions(const std::filesystem::path& root, const std::string& account_id,
                                           const std::string& server_key, std::size_t limit) {
  std::vector<RecentSession> kept;
  std::error_code ec;
  std::filesystem::directory_iterator it(root, ec);
  if (ec) return kept;
  for (auto next = it; next != std::filesystem::directory_iterator(); next.increment(ec)) {
    if (ec) break;
    const auto& entry = *next;
    std::error_code e;
    const auto status = entry.symlink_status(e);
    if (e || std::filesystem::is_symlink(status) || !std::filesystem::is_directory(status)) continue;
    auto text = read_small_file(entry.path() / "metadata.json");
    if (!text) continue;
    auto tree = parse_json_tree(*text);
    if (!tree) continue;
    auto meta = read_metadata(*tree);
    if (!meta || meta->account_id.empty() || meta->account_id != account_id || meta->auth_scope != server_key)
      continue;
    kept.push_back(
        {meta->launch_session_id, meta->started_at, meta->exited_at, meta->exit_code, meta->channel});
  }
  std::stable_sort(kept.begin(), kept.end(), [](const RecentSession& a, const RecentSession& b) {
    return a.started_at > b.started_at;
  });
  if (kept.size() > limit) kept.resize(limit);
  return kept;
}

}  // namespace qlm::app
