/*
 * Turns the embedded JSON document into a checked file table and answers whether a path belongs to
 * it. The checks run from the header over the counts and the single entries to the byte total and
 * the folder structure, and the first failure ends the parse, so no partial list gets out. They
 * cover the whole document, including the entry that is dropped afterwards, which is why count and
 * total are compared before the filtering. base_manifest keeps the one parsed result for the
 * process, and base_list_contains searches it.
 */
#include "install/base/base_file_list.hpp"

#include <mutex>
#include <optional>
#include <tuple>
#include <unordered_set>

#include "app/record_codec.hpp"
#include "qlm-adopted-feed/feed_code.hpp"
#include "qlm-adopted-feed/file_rules.hpp"

namespace qlm::install {
namespace {

// The document as decoded, before any check. gerado_em, referencia, gerador and colunas are
// decoded but play no part in the result.
struct RawList {
  std::string jogo;
  std::string versao;
  std::uint64_t cl = 0;
  std::string build;
  std::uint64_t total_arquivos = 0;
  std::uint64_t tamanho_total = 0;
  std::string gerado_em;
  nlohmann::ordered_json referencia;
  std::string gerador;
  nlohmann::ordered_json colunas;
  std::vector<RawFile> arquivos;
};

constexpr std::uint64_t kLargestFile = 4'294'967'296;  // 4 GiB, inclusive
// The same number is spelled out in the build suffix that parse_base_list tests, so the two must
// change together.
constexpr std::uint64_t kBuild = 647472;

// The launcher's own starter stands at the top of the game folder; the list names it, but the
// base install never writes it.
constexpr std::string_view kNeverInstalled = "Gravewind.exe";

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Upper-case digits are refused, so a digest has just one accepted spelling.
bool lower_hex64(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace
}  // namespace qlm::install

// Specialisations of a template in qlm::app cannot be declared inside qlm::install, so that
// namespace is closed above and reopened below. Both must stand before parse_base_list, which uses
// them through decode_json.
template <>
struct qlm::app::RecordForm<qlm::install::RawFile> {
  using T = qlm::install::RawFile;
  static constexpr std::string_view name = "RawFile";
  static constexpr bool strict = true;
  static constexpr ArrayForm arrays = ArrayForm::refused;
  static constexpr auto fields = std::tuple{field("path", &T::path), field("size", &T::size),
                                            field("sha256", &T::sha256), field("preserve", &T::preserve)};
};

template <>
struct qlm::app::RecordForm<qlm::install::RawList> {
  using T = qlm::install::RawList;
  static constexpr std::string_view name = "RawList";
  static constexpr bool strict = true;
  static constexpr ArrayForm arrays = ArrayForm::refused;
  // Each field ties a JSON key to its member; a renamed key must be changed here, whatever the
  // member is called.
  static constexpr auto fields = std::tuple{field("jogo", &T::jogo),
                                            field("versao", &T::versao),
                                            field("cl", &T::cl),
                                            field("build", &T::build),
                                            field("total_arquivos", &T::total_arquivos),
                                            field("tamanho_total", &T::tamanho_total),
                                            field("gerado_em", &T::gerado_em),
                                            field("referencia", &T::referencia),
                                            field("gerador", &T::gerador),
                                            field("colunas", &T::colunas),
                                            field("arquivos", &T::arquivos)};
};

namespace qlm::install {

[[nodiscard]] std::expected<BaseFileList, BaseListFailure> parse_base_list(std::string_view text,
                                                                           std::uint64_t expected_count,
                                                                           std::uint64_t expected_total) {
  auto decoded = app::decode_json<RawList>(text);
  if (!decoded) return std::unexpected(BaseListFailure::Syntax);
  RawList& list = *decoded;
  if (list.jogo != "Gravewind" || list.versao != "1.14.7" || list.cl != kBuild || list.build.size() < 7 ||
      !list.build.ends_with("_647472")) {
    return std::unexpected(BaseListFailure::Header);
  }
  // Compares the declared count and the real array length with the expected number, so a shortened
  // array fails even under an intact header.
  if (list.total_arquivos != expected_count || list.arquivos.size() != expected_count) {
    return std::unexpected(BaseListFailure::Count);
  }
  std::uint64_t total = 0;
  std::unordered_set<std::string> lowered;
  lowered.reserve(list.arquivos.size());
  for (const auto& entry : list.arquivos) {
    // The overflow test comes before the addition below, because a wrapped total could match the
    // expected one by chance. Empty files are refused by the lower size bound.
    if (feed::check_relative_path(entry.path) != feed::code::kOk || !lower_hex64(entry.sha256) ||
        entry.size < 1 || entry.size > kLargestFile || total > UINT64_MAX - entry.size) {
      return std::unexpected(BaseListFailure::Entry);
    }
    total += entry.size;
    // insert reports false for a path already present, so "Data/a.pak" after "data/A.pak" fails;
    // on a file system that ignores case they would be one file.
    if (!lowered.insert(ascii_lower(entry.path)).second) return std::unexpected(BaseListFailure::Entry);
  }
  if (total != expected_total || total != list.tamanho_total) return std::unexpected(BaseListFailure::Total);
  // A file may not stand where another entry needs a folder.
  for (const auto& path : lowered) {
    // Tests each parent folder of the path: for "data/maps/a.bin" first "data", then "data/maps".
    // This needs the finished set, since the clashing file may come later in the document, and
    // lower-casing finds clashes that differ only in case.
    for (auto slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
      if (lowered.contains(path.substr(0, slash))) return std::unexpected(BaseListFailure::FileUnderFile);
    }
  }
  BaseFileList out;
  out.entries.reserve(list.arquivos.size());
  for (auto& entry : list.arquivos) {
    if (entry.path == kNeverInstalled) continue;
    // The current size is the position the entry is about to take; a skipped entry therefore
    // leaves no gap in the index. The path must be read before the next line moves the entry away.
    out.index.emplace(ascii_lower(entry.path), out.entries.size());
    out.entries.push_back(std::move(entry));
  }
  return out;
}

const BaseFileList* base_manifest() {
  // The list is const and static, so callers may keep the pointer, and read through it from
  // several threads, without a lock.
  static const std::optional<BaseFileList> list = [] {
    auto parsed =
        parse_base_list(embedded_base_list(), embedded_base_list_count(), embedded_base_list_total());
    // The reason for a failure is dropped here; callers see only a null pointer.
    return parsed ? std::optional<BaseFileList>(std::move(*parsed)) : std::nullopt;
  }();
  return list ? &*list : nullptr;
}

bool base_list_contains(std::string_view relative) {
  const BaseFileList* list = base_manifest();
  if (list == nullptr) return false;
  const auto found = list->index.find(ascii_lower(relative));
  // The index ignores case, so the stored path is compared once more: with "data/a.pak" in the
  // list, "DATA/a.pak" is found but answered false.
  return found != list->index.end() && list->entries[found->second].path == relative;
}

}  // namespace qlm::install
