/*
 * Keeps the record of placed content paks in memory as a ledger and moves it to and from a JSON
 * file. Callers read the ledger, change it through the record and prune functions, and write it
 * back themselves, since neither of those touches the disk. Both find a game folder's list by the
 * key that servers::server_content_root derives from the binaries folder, and do nothing without
 * one. The value form at the end checks the map's shape while it is decoded.
 */
#include "updates/content_ledger.hpp"

#include <algorithm>

#include "app/json_file_store.hpp"
#include "app/json_record_file.hpp"
#include "platform/data_folders.hpp"
#include "platform/utf8_path.hpp"
#include "servers/server_resolution.hpp"

namespace qlm::updates {
namespace {

namespace fs = std::filesystem;

// Only A to Z change. Bytes of multi-byte UTF-8 characters pass through, so accented letters still
// compare case-sensitively.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// Keys compare exactly, unlike pak paths. The pointer leads into the folders vector, so adding a
// folder can invalidate it.
std::vector<std::string>* list_of(ContentLedger& ledger, const std::string& key) {
  for (auto& [k, list] : ledger.installs.folders)
    if (k == key) return &list;
  return nullptr;
}

const std::vector<std::string>* list_of(const ContentLedger& ledger, const std::string& key) {
  // The cast selects the overload above; without it this call would pick itself and recurse
  // without end. The search changes nothing, and the result becomes const again.
  return list_of(const_cast<ContentLedger&>(ledger), key);
}

bool manifest_lists(const RuntimeManifest& manifest, std::string_view path) {
  return std::any_of(manifest.content_paks.begin(), manifest.content_paks.end(),
                     [&](const ContentPak& p) { return iequals(p.path, path); });
}

}  // namespace

std::optional<fs::path> content_ledger_path() {
  auto local = platform::local_data_dir();
  if (!local) return std::nullopt;
  return *local / "QUILLMOR" / platform::utf8_path(kContentLedgerFile);
}

ContentLedger read_content_ledger(const std::optional<fs::path>& path) {
  if (!path) return {};
  app::JsonFileStore store(path->parent_path());
  auto read = app::read_json_file<ContentLedger>(store, platform::path_utf8(path->filename()));
  // The outer test catches a failed read, the inner one a read that gave no record; both yield an
  // empty ledger.
  if (!read || !*read) return {};
  return std::move(**read);
}

void write_content_ledger(const std::optional<fs::path>& path, const ContentLedger& ledger) {
  if (!path) return;
  std::error_code ec;
  // The error code overload keeps a failure here from throwing; the write below is then tried
  // anyway.
  fs::create_directories(path->parent_path(), ec);
  app::JsonFileStore store(path->parent_path());
  (void)app::write_json_file(store, platform::path_utf8(path->filename()), ledger);
}

void record_installed_pak(const fs::path& binaries, std::string_view pak_path, ContentLedger& ledger) {
  auto key = servers::server_content_root(binaries);
  if (!key) return;
  auto* list = list_of(ledger, *key);
  if (!list) {
    ledger.installs.folders.emplace_back(*key, std::vector<std::string>{});
    // Taken after the insertion, because emplace_back may have moved the vector's elements.
    list = &ledger.installs.folders.back().second;
  }
  if (std::any_of(list->begin(), list->end(), [&](const std::string& p) { return iequals(p, pak_path); }))
    return;
  list->emplace_back(pak_path);
}

// With A.pak and B.pak recorded and only a.pak in the manifest, the result is B.pak, spelled as
// recorded. Once the ledger is pruned against the same manifest this returns nothing, so a caller
// that needs the paths must ask first.
std::vector<std::string> stale_content_paks(const fs::path& binaries, const RuntimeManifest& manifest,
                                            const ContentLedger& ledger) {
  auto key = servers::server_content_root(binaries);
  if (!key) return {};
  const auto* list = list_of(ledger, *key);
  if (!list) return {};
  std::vector<std::string> stale;
  for (const auto& p : *list)
    if (!manifest_lists(manifest, p)) stale.push_back(p);
  return stale;
}

void prune_stale_content_paks(const fs::path& binaries, const RuntimeManifest& manifest,
                              ContentLedger& ledger) {
  const auto stale = stale_content_paks(binaries, manifest, ledger);
  auto key = servers::server_content_root(binaries);
  if (!key) return;
  auto* list = list_of(ledger, *key);
  if (!list) return;
  // The stale paths are copies, so erasing from the list does not disturb the loop. A list that
  // becomes empty stays under its key.
  for (const auto& path : stale) std::erase_if(*list, [&](const std::string& p) { return iequals(p, path); });
}

}  // namespace qlm::updates

namespace qlm::app {

bool ValueForm<updates::PakInstalls>::read(const JsonNode& node, updates::PakInstalls& out,
                                           std::string& err) {
  if (node.kind != JsonNode::Kind::object) {
    err = "invalid type: " + describe_json_node(node) + ", expected a map";
    return false;
  }
  // Earlier content is dropped first. After a failure further down, the output holds the folders
  // decoded up to that point.
  out.folders.clear();
  for (const auto& [key, value] : node.members) {
    // Repeated keys are refused because list_of stops at the first match and would never reach a
    // second list.
    if (std::any_of(out.folders.begin(), out.folders.end(), [&](const auto& f) { return f.first == key; })) {
      err = "duplicate field `" + key + "`";
      return false;
    }
    std::vector<std::string> paths;
    if (!codec_detail::decode(value, paths, err)) return false;
    out.folders.emplace_back(key, std::move(paths));
  }
  return true;
}

nlohmann::ordered_json ValueForm<updates::PakInstalls>::write(const updates::PakInstalls& value) {
  auto obj = nlohmann::ordered_json::object();
  for (const auto& [key, paths] : value.folders) obj[key] = paths;
  return obj;
}

}  // namespace qlm::app
