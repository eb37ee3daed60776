#pragma once
// The runtime target list: one entry per file that a runtime release places into the game
// folder, built once per run from its manifest, before any of its files is fetched. Nothing is
// checked, merged, sorted or dropped: one entry per source item, in source order.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/runtime_target.hpp"

namespace qlm::overlay {

// ASCII capitals A to Z lowered; every other byte, those of non-ASCII characters included, kept.
std::string lower_ascii_digest(std::string_view digest);

// The manifest's extra files (`name`, `size`, `sha256`) and content paks (`path`, `size`,
// `sha256`) after the runtime library's own entry, which is moved in first.
template <class ExtraFile, class ContentPak>
std::vector<files::RuntimeTarget> collect_runtime_targets(files::RuntimeTarget first,
                                                          std::span<const ExtraFile> extra_files,
                                                          std::span<const ContentPak> content_paks) {
  std::vector<files::RuntimeTarget> targets;
  targets.reserve(1 + extra_files.size() + content_paks.size());
  targets.push_back(std::move(first));
  for (const auto& f : extra_files)
    targets.push_back(files::RuntimeTarget{std::string(f.name), lower_ascii_digest(f.sha256), f.size, false});
  for (const auto& p : content_paks)
    targets.push_back(files::RuntimeTarget{std::string(p.path), lower_ascii_digest(p.sha256), p.size, true});
  return targets;
}

}  // namespace qlm::overlay
