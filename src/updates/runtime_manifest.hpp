#pragma once
// The runtime manifest: what a game backend publishes about the server runtime of one release
// channel (the modification's library, the extra files beside it, the content paks and the signed
// capability list), its reader, and the flat list of runtime files the flows work through.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/record_codec.hpp"
#include "launch/capabilities/signed_capabilities.hpp"
#include "files/runtime_target.hpp"

namespace qlm::updates {

inline constexpr std::string_view kRuntimeLibrary = "Ashveil.dll";

struct ExtraFile {
  std::string name;  // a bare file name beside the library
  std::uint64_t size = 0;
  std::string sha256;
  std::string signature;  // base64 of the 64-byte Ed25519 signature of the file
  std::string url;
};

struct ContentPak {
  std::string path;  // "Morrow/Content/Paks/NAME.pak" below the game folder
  std::uint64_t size = 0;
  std::string sha256;
  std::string signature;  // base64 of the signature over the pak's statement (runtime_checks.hpp)
  std::string url;
};

struct RuntimeManifest {
  std::string version;
  std::uint32_t target_changelist = 0;
  std::uint64_t size = 0;
  std::string sha256;
  std::string signature;
  std::string url;
  std::vector<ExtraFile> extra_files;
  std::vector<ContentPak> content_paks;
  std::optional<launch::RuntimeCapabilities> capabilities;
};

// Exactly one JSON document (nesting up to 128), objects or arrays in declared order; unknown keys
// skipped, repeated ones refused. The error names the field or value.
[[nodiscard]] std::expected<RuntimeManifest, std::string> parse_runtime_manifest(std::string_view body);

// The library (Ashveil.dll), then the extra files, then the content paks, in manifest order, with
// their digests lower-cased.
std::vector<files::RuntimeTarget> runtime_file_list(const RuntimeManifest& manifest);

}  // namespace qlm::updates

template <>
struct qlm::app::RecordForm<qlm::updates::ExtraFile> {
  using R = qlm::updates::ExtraFile;
  static constexpr std::string_view name = "ExtraFile";
  static constexpr bool strict = false;
  static constexpr auto fields =
      std::tuple{field("name", &R::name), field("size", &R::size), field("sha256", &R::sha256),
                 field("signature", &R::signature), field("url", &R::url)};
};

template <>
struct qlm::app::RecordForm<qlm::updates::ContentPak> {
  using R = qlm::updates::ContentPak;
  static constexpr std::string_view name = "ContentPak";
  static constexpr bool strict = false;
  static constexpr auto fields =
      std::tuple{field("path", &R::path), field("size", &R::size), field("sha256", &R::sha256),
                 field("signature", &R::signature), field("url", &R::url)};
};

template <>
struct qlm::app::RecordForm<qlm::launch::RuntimeCapabilities> {
  using R = qlm::launch::RuntimeCapabilities;
  static constexpr std::string_view name = "RuntimeCapabilities";
  static constexpr bool strict = false;
  static constexpr auto fields =
      std::tuple{defaulted("names", &R::names), defaulted("signature", &R::signature)};
};

template <>
struct qlm::app::RecordForm<qlm::updates::RuntimeManifest> {
  using R = qlm::updates::RuntimeManifest;
  static constexpr std::string_view name = "RuntimeManifest";
  static constexpr bool strict = false;
  static constexpr auto fields = std::tuple{field("version", &R::version),
                                            field("targetChangelist", &R::target_changelist),
                                            field("size", &R::size),
                                            field("sha256", &R::sha256),
                                            field("signature", &R::signature),
                                            field("url", &R::url),
                                            defaulted("extraFiles", &R::extra_files),
                                            defaulted("contentPaks", &R::content_paks),
                                            omitted("capabilities", &R::capabilities)};
};
