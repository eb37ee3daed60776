/*
 * Finds the game's settings files, reads them as UTF-8 text with their encoding remembered, and
 * replaces them by way of a temporary sibling. A write has two steps: stage_settings_text writes
 * and flushes the temporary, and place_staged_text moves it over the target. They are separate so
 * that commit_settings_writes can stage a whole set before the first file changes. The steps share
 * no state in memory: the later one finds the temporary by its name, which also lets a new process
 * finish the work. Paths go through check_config_path before files are read or written, so links
 * below the root are refused.
 */
#include "launch/game_settings/settings_files.hpp"

#include "app/path_text.hpp"
#include "text/utf8.hpp"
#include "platform/atomic_file.hpp"
#include "platform/data_folders.hpp"
#include "platform/file_at.hpp"
#include "platform/plain_file.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::launch {
namespace {

namespace fs = std::filesystem;

// Recovery finds temporaries by this suffix, so a different one would leave those of an earlier
// save unnoticed.
constexpr std::string_view kTempSuffix = ".ashveil-tmp";
// Indexed by the numeric value of ConfigKind, so the order must match that enumeration.
constexpr std::array<std::string_view, 3> kFileNames{"GameUserSettings.ini", "AshveilOptions.ini",
                                                     "Engine.ini"};

std::string shown(const fs::path& p) { return app::path_text(p); }
std::string error_text(const std::error_code& e) { return e.message(); }

// Refuses names that could lead out of the folder or hide a further level, such as ".." or one
// with a separator inside. An empty component is refused too.
bool plain_component(const fs::path& c) {
  const std::string s = platform::path_utf8(c);
  return !s.empty() && s != "." && s != ".." && s.find('/') == std::string::npos &&
         s.find(static_cast<char>(fs::path::preferred_separator)) == std::string::npos;
}

bool valid_utf8(std::string_view s) { return text::utf8::count(s) != static_cast<std::size_t>(-1); }

// The caller has checked that the bytes come in whole units.
std::optional<std::string> decode_utf16le(std::string_view bytes) {
  std::u16string units(bytes.size() / 2, u'\0');
  // The low byte comes first: 41 00 gives 0x0041. The casts to unsigned char keep bytes from 0x80
  // up from being sign-extended into the other half.
  for (std::size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  std::string out;
  out.reserve(bytes.size());
  // The step is the number of units the decoder used, so a surrogate pair is passed over as one
  // character.
  for (std::size_t i = 0, len = 0; i < units.size(); i += len) {
    const char32_t cp = text::utf8::decode_utf16(units, i, len);
    if (cp == text::utf8::kInvalid) return std::nullopt;  // a lone surrogate
    text::utf8::append(out, cp);
  }
  return out;
}

// Writes no byte order mark; encode_text puts it in front.
std::string encode_utf16le(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2 + 2);
  auto put = [&](char16_t u) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  };
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t len = 0;
    char32_t cp = text::utf8::decode(text, pos, len);
    if (cp == text::utf8::kInvalid) cp = 0xFFFD;  // texts here are always valid; never write a partial unit
    pos += len;
    // Characters above 0xFFFF become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose upper
    // bits 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      put(static_cast<char16_t>(0xD800 + (cp >> 10)));
      put(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      put(static_cast<char16_t>(cp));
    }
  }
  return out;
}

// A file that is already gone counts as removed: fs::remove then answers false without an error.
// The err argument is set only on failure.
bool remove_file(const fs::path& p, std::error_code& err) {
  std::error_code ec;
  if (fs::remove(p, ec) || !ec) return true;
  err = ec;
  return false;
}

}  // namespace

app::CodedError settings_failure(std::string_view detail) {
  return app::core_error_with_detail(kSettingsFailed, {}, detail);
}

// Builds the path without looking at the disk. The root travels with it because check_config_path
// inspects only what lies below the root. Empty when there is no local data folder.
std::optional<GameConfigFile> game_config_paths(ConfigKind kind) {
  auto root = platform::local_data_dir();
  if (!root) return std::nullopt;
  GameConfigFile f;
  f.root = *root;
  f.path = *root / "Morrow" / "Saved" / "Config" / "WindowsClient" /
           platform::utf8_path(kFileNames[static_cast<std::size_t>(kind)]);
  return f;
}

// Callers use the positions 0, 1 and 2 directly, so this order must not change.
std::optional<std::array<GameConfigFile, 3>> game_config_files() {
  auto a = game_config_paths(ConfigKind::game_user_settings);
  auto b = game_config_paths(ConfigKind::ashveil_options);
  auto c = game_config_paths(ConfigKind::engine);
  if (!a || !b || !c) return std::nullopt;
  return std::array<GameConfigFile, 3>{*a, *b, *c};
}

// Compares names first and touches the disk only once they pass. Success does not mean that the
// file exists, only that no link or odd component was met on the way to it.
[[nodiscard]] SettingsResult check_config_path(const fs::path& root, const fs::path& path) {
  auto r = root.begin();
  auto p = path.begin();
  for (; r != root.end(); ++r, ++p) {
    if (r->empty()) continue;  // a trailing separator of the root
    if (p == path.end() || *r != *p)
      return std::unexpected(settings_failure(shown(path) + " is not under its root"));
  }
  std::vector<fs::path> below;
  for (; p != path.end(); ++p) {
    if (!plain_component(*p)) return std::unexpected(settings_failure(shown(path) + ": not a plain path"));
    below.push_back(*p);
  }
  // A path equal to its root names no file and is refused.
  if (below.empty()) return std::unexpected(settings_failure(shown(path) + ": not a plain path"));
  // Goes down one level at a time, with the file itself as the last. Checking only the file would
  // miss a linked folder above it.
  fs::path partial = root;
  for (const auto& c : below) {
    partial /= c;
    const auto st = platform::entry_info(partial);
    if (!st) {
      if (st.error() == std::errc::no_such_file_or_directory)
        return {};  // nothing below a missing component can exist
      return std::unexpected(settings_failure(shown(partial) + ": " + error_text(st.error())));
    }
    if (st->kind == platform::EntryKind::link)
      return std::unexpected(settings_failure(shown(partial) + ": is a link"));
  }
  return {};
}

// Picks the encoding by the byte order mark and strips the mark from the text. Bytes that could
// not be written back the same are refused instead of repaired. Empty input is valid and gives
// empty UTF-8 text.
std::optional<SettingsText> decode_text_file(std::string_view bytes) {
  SettingsText out;
  auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
  if (bytes.size() >= 2 && starts("\xFF\xFE")) {
    const auto rest = bytes.substr(2);
    // UTF-16 units take two bytes: after the mark, 41 00 is the letter A, while 41 alone is
    // refused.
    if (rest.size() % 2 != 0) return std::nullopt;
    auto text = decode_utf16le(rest);
    if (!text) return std::nullopt;
    out = {std::move(*text), TextEncoding::utf16le_bom};
  } else if (bytes.size() >= 2 && starts("\xFE\xFF")) {
    return std::nullopt;
  } else if (bytes.size() >= 3 && starts("\xEF\xBB\xBF")) {
    const auto rest = bytes.substr(3);
    if (!valid_utf8(rest)) return std::nullopt;
    out = {std::string(rest), TextEncoding::utf8_bom};
  } else {
    if (!valid_utf8(bytes)) return std::nullopt;
    out = {std::string(bytes), TextEncoding::utf8};
  }
  // Tested after decoding, because in UTF-16 plain Latin letters have a zero byte without
  // containing a null character.
  if (out.text.find('\0') != std::string::npos) return std::nullopt;
  return out;
}

// The counterpart of decode_text_file: it puts back the mark that was stripped there.
std::string encode_text(const SettingsText& t) {
  switch (t.encoding) {
    case TextEncoding::utf8:
      return t.text;
    case TextEncoding::utf8_bom:
      return "\xEF\xBB\xBF" + t.text;
    case TextEncoding::utf16le_bom:
      return "\xFF\xFE" + encode_utf16le(t.text);
  }
  // Reached only by a value outside the cases above.
  return t.text;
}

// A missing file is a success with an empty optional, which a later rollback takes to mean that
// the file must be removed. Other failures to read are errors, so a caller does not mistake an
// unreadable file for an absent one.
[[nodiscard]] std::expected<std::optional<SettingsText>, app::CodedError> read_settings_text(
    const GameConfigFile& file) {
  if (auto guard = check_config_path(file.root, file.path); !guard) return std::unexpected(guard.error());
  const std::string name = shown(file.path);
  // Never through a link, and never blocking on something that is not a plain file.
  auto bytes = platform::read_plain_file(file.path, kSettingsFileMaxBytes);
  if (!bytes) {
    const auto e = bytes.error();
    if (e == std::errc::no_such_file_or_directory) return std::optional<SettingsText>();
    if (e == std::errc::too_many_symbolic_link_levels || e == std::errc::invalid_argument ||
        e == std::errc::file_too_large)
      return std::unexpected(settings_failure(name + ": not a settings file"));
    return std::unexpected(settings_failure(name + ": " + error_text(e)));
  }
  auto text = decode_text_file(*bytes);
  // Stopping here keeps such a file as it is, since the writers give up on a read error before
  // staging anything.
  if (!text) return std::unexpected(settings_failure(name + ": not text the hub can keep exactly"));
  return std::optional<SettingsText>(std::move(*text));
}

// GameUserSettings.ini gets GameUserSettings.ini.ashveil-tmp in the same folder, so the later move
// stays within one folder.
fs::path settings_temp_path(const fs::path& path) {
  return path.parent_path() / platform::utf8_path(app::path_text(path.filename()) + std::string(kTempSuffix));
}

// Leaves the target itself unchanged. On success the temporary holds the complete text, already
// flushed, ready for place_staged_text.
[[nodiscard]] SettingsResult stage_settings_text(const GameConfigFile& file, std::string_view text,
                                                 TextEncoding encoding) {
  const std::string name = shown(file.path);
  const std::string bytes = encode_text(SettingsText{std::string(text), encoding});
  // Measures the encoded bytes, not the text, against the same limit that reading uses. A larger
  // file could be written but not read again.
  if (bytes.size() > kSettingsFileMaxBytes)
    return std::unexpected(settings_failure(name + ": would grow past the limit"));
  const fs::path folder = file.path.parent_path();
  if (folder.empty() || !file.path.has_filename())
    return std::unexpected(settings_failure(name + " has no folder"));
  if (auto guard = check_config_path(file.root, file.path); !guard) return guard;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(settings_failure(shown(folder) + ": " + ec.message()));
  // Checked a second time because the first check stops at a missing component. The folders just
  // created exist only now and are inspected here.
  if (auto guard = check_config_path(file.root, file.path); !guard) return guard;
  const std::string file_name = app::path_text(file.path.filename());
  // The temporary's name is built from this text, so the conversion must give the same name back.
  if (platform::utf8_path(file_name) != file.path.filename())
    return std::unexpected(settings_failure(name + " has no file name"));

  const fs::path temp = settings_temp_path(file.path);
  std::error_code err;
  // Clears what an earlier attempt left at this name before the new temporary is created.
  if (!remove_file(temp, err)) return std::unexpected(settings_failure(shown(temp) + ": " + error_text(err)));
  // The game's file keeps its permission bits; a new one gets the usual ones. A file the player
  // made read-only cannot be written, as the other platform refuses to replace it: it is kept.
  const auto old = platform::file_permissions(file.path);
  if (old && old->read_only)
    return std::unexpected(
        settings_failure(name + ": " + error_text(std::make_error_code(std::errc::permission_denied))));
  auto created = platform::create_file_with(temp, old);
  if (!created) return std::unexpected(settings_failure(shown(temp) + ": " + error_text(created.error())));
  platform::UniqueFd fd = std::move(*created);

  auto fail = [&](const std::error_code& e) -> SettingsResult {
    // Closed before the removal, as Windows can refuse to delete a file that is still open.
    fd.reset();
    std::error_code ignored;
    remove_file(temp, ignored);
    return std::unexpected(settings_failure(name + ": " + error_text(e)));
  };
  const std::span<const std::uint8_t> content(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                              bytes.size());
  if (auto written = platform::write_all(fd.get(), content); !written) return fail(written.error());
  // The flush has to come before success is reported, because the save record is written on the
  // strength of it and a later start may move this file into place.
  if (auto synced = platform::sync_file(fd.get()); !synced) return fail(synced.error());
  return {};
}

// Checks the path again because the staging may have happened in an earlier run of the program. A
// failed check or replacement also removes the temporary.
[[nodiscard]] SettingsResult place_staged_text(const GameConfigFile& file) {
  const fs::path temp = settings_temp_path(file.path);
  auto discard = [&] {
    std::error_code ignored;
    remove_file(temp, ignored);
  };
  if (auto guard = check_config_path(file.root, file.path); !guard) {
    discard();
    return guard;
  }
  // Only a plain file of our own naming is moved into place, never a link planted at its name.
  const auto st = platform::entry_info(temp);
  if (!st) return std::unexpected(settings_failure(shown(temp) + ": " + error_text(st.error())));
  if (st->kind != platform::EntryKind::file) {
    discard();
    return std::unexpected(settings_failure(shown(temp) + ": not a plain file"));
  }
  if (auto replaced = platform::replace_with_temporary(temp, file.path); !replaced) {
    discard();
    return std::unexpected(settings_failure(shown(file.path) + ": " + error_text(replaced.error())));
  }
  return {};
}

// An error other than "not found" counts as present, so the caller goes on to place or discard the
// entry and meets the failure there instead of skipping it.
bool staged_text_exists(const GameConfigFile& file) {
  const auto st = platform::entry_info(settings_temp_path(file.path));
  return st || st.error() != std::errc::no_such_file_or_directory;
}

// Succeeds when there is no temporary. The check is left out when the folder is the root itself,
// since check_config_path refuses a path with nothing below its root.
[[nodiscard]] SettingsResult discard_staged_text(const GameConfigFile& file) {
  const fs::path temp = settings_temp_path(file.path);
  // The folders on the way are checked; the entry itself is removed without being followed.
  if (temp.parent_path() != file.root)
    if (auto guard = check_config_path(file.root, temp.parent_path()); !guard) return guard;
  std::error_code err;
  if (!remove_file(temp, err)) return std::unexpected(settings_failure(shown(temp) + ": " + error_text(err)));
  return {};
}

// Both steps for a single file, with no save record around them.
[[nodiscard]] SettingsResult write_settings_text(const GameConfigFile& file, std::string_view text,
                                                 TextEncoding encoding) {
  if (auto staged = stage_settings_text(file, text, encoding); !staged) return staged;
  return place_staged_text(file);
}

// Without an earlier text the file did not exist, so it is removed; one already gone is a success.
// Folders made by the staging stay.
[[nodiscard]] SettingsResult restore_settings_text(const GameConfigFile& file,
                                                   const std::optional<SettingsText>& previous) {
  if (previous) return write_settings_text(file, previous->text, previous->encoding);
  if (auto guard = check_config_path(file.root, file.path); !guard) return guard;
  std::error_code err;
  if (!remove_file(file.path, err))
    return std::unexpected(settings_failure(shown(file.path) + ": " + error_text(err)));
  return {};
}

}  // namespace qlm::launch
