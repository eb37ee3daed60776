/*
 * Serves the interface's files from a Brotli-compressed set built into the program. A request path
 * is decoded and resolved to an entry, with the index page as last resort, and the entry is then
 * answered either decompressed or as its stored Brotli bytes. Pages are always decompressed and
 * carry their own content security policy.
 */
#include "ui/embedded_assets.hpp"

#include <brotli/decode.h>

namespace qlm::ui {

EmbeddedAssets::EmbeddedAssets(EmbeddedAssetSet set, std::string page_policy)
    : set_(set), policy_(std::move(page_policy)) {
  // The index points at the set's entries, so they must stay in place as long as this object
  // lives.
  for (std::size_t i = 0; i < set_.count; ++i) by_path_.emplace(set_.entries[i].path, &set_.entries[i]);
}

const EmbeddedEntry* EmbeddedAssets::find(std::string_view path) const {
  auto it = by_path_.find(path);
  return it == by_path_.end() ? nullptr : it->second;
}

// Takes the exact stored path, with none of the fallbacks that `resolve` applies. None means an
// unknown path or data that does not decompress.
std::optional<std::string> EmbeddedAssets::get_asset(std::string_view path) const {
  const EmbeddedEntry* e = find(path);
  if (!e) return std::nullopt;
  std::string plain(e->plain_size, '\0');
  std::size_t out_size = plain.size();
  // `out_size` goes in as the buffer's capacity and comes back as the bytes written; a result
  // shorter than the recorded size is refused as well.
  if (BrotliDecoderDecompress(e->size, set_.blob + e->offset, &out_size,
                              reinterpret_cast<uint8_t*>(plain.data())) != BROTLI_DECODER_RESULT_SUCCESS ||
      out_size != plain.size()) {
    return std::nullopt;
  }
  return plain;
}

std::vector<std::string> EmbeddedAssets::script_hashes() const {
  return {set_.script_hashes, set_.script_hashes + set_.script_hash_count};
}

std::vector<std::string> EmbeddedAssets::paths() const {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < set_.count; ++i) out.emplace_back(set_.entries[i].path);
  return out;
}

// Allows the shared script hashes and this page's own by inserting them right after `script-src
// 'self'`, each with a leading space so the sources stay separated.
std::string EmbeddedAssets::page_policy(std::string_view page_path) const {
  std::string extra;
  for (const auto& h : script_hashes()) extra += " " + h;
  for (const auto& h : page_script_hashes(page_path)) extra += " " + h;
  std::string policy = policy_;
  const std::string directive = "script-src 'self'";
  // The spelling must match the policy text exactly; without a match the policy is returned with
  // no hashes added.
  if (auto at = policy.find(directive); at != std::string::npos) policy.insert(at + directive.size(), extra);
  return policy;
}

const EmbeddedEntry* EmbeddedAssets::resolve(std::string_view raw) const {
  // Removed before decoding, so only a literal slash is dropped, and just one. A bare "/" becomes
  // empty and leads to the index page.
  if (!raw.empty() && raw.back() == '/') raw.remove_suffix(1);
  std::string path = percent_decode(raw);
  if (path.empty()) path = "/index.html";
  if (path.front() != '/') path.insert(path.begin(), '/');
  const EmbeddedEntry* e = find(path);
  // For "settings/" the tries are /settings, /settings.html, /settings/index.html and then
  // /index.html. An unknown path thus gets the index page, and the result is null only when the
  // set has no index.
  if (!e) e = find(path + ".html");
  if (!e) e = find(path + "/index.html");
  if (!e) e = find("/index.html");
  return e;
}

std::optional<fw::AssetResponse> EmbeddedAssets::answer(const EmbeddedEntry& e, bool compressed) const {
  const bool page = std::string_view(e.path).ends_with(".html");
  fw::AssetResponse res{{}, content_type_for(e.path), std::nullopt, {}};
  // A page skips this branch even when compressed data is asked for; here `body` stays empty and
  // no policy is set.
  if (compressed && !page) {
    res.brotli = {reinterpret_cast<const char*>(set_.blob + e.offset), e.size};
    return res;
  }
  auto body = get_asset(e.path);
  if (!body) return std::nullopt;
  res.body = std::move(*body);
  if (page) res.csp = page_policy(e.path);
  return res;
}

std::optional<fw::AssetResponse> EmbeddedAssets::serve(std::string_view raw) const {
  const EmbeddedEntry* e = resolve(raw);
  if (!e) return std::nullopt;
  return answer(*e, false);
}

std::optional<fw::AssetResponse> EmbeddedAssets::serve_compressed(std::string_view raw) const {
  const EmbeddedEntry* e = resolve(raw);
  if (!e) return std::nullopt;
  return answer(*e, true);
}

// Compares the ending case-sensitively; an ending not in the list gets the generic binary type.
std::string content_type_for(std::string_view path) {
  struct Kind {
    std::string_view ext, type;
  };
  static constexpr Kind kKinds[] = {{".html", "text/html"},   {".js", "text/javascript"},
                                    {".css", "text/css"},     {".png", "image/png"},
                                    {".jpg", "image/jpeg"},   {".jpeg", "image/jpeg"},
                                    {".woff2", "font/woff2"}, {".svg", "image/svg+xml"},
                                    {".ico", "image/x-icon"}, {".json", "application/json"}};
  for (const auto& k : kKinds)
    if (path.ends_with(k.ext)) return std::string(k.type);
  return "application/octet-stream";
}

// Decodes in a single pass: "a%20b" gives "a b", and "%2541" gives "%41", which is not decoded
// again.
std::string percent_decode(std::string_view text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must be present; a cut-off "%2" or a non-hex "%zz" is copied through unchanged.
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace qlm::ui
