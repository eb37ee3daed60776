#pragma once
// The stamp by which the applied record knows a content pak without reading it. It fingerprints
// the file's identity (its inode; the path fixes the volume, whose device number may change
// between boots) and its change time: unlike the modification time, the change time cannot be
// set back by a program, so a pak that was rewritten, replaced or touched since the commit no
// longer matches even with the same size and modification time.
#include <cstdint>
#include <filesystem>
#include <optional>

namespace qlm::overlay {

// None when the path is not a regular file (links not followed) or cannot be looked at.
std::optional<std::uint64_t> pak_stamp(const std::filesystem::path& path);

}  // namespace qlm::overlay
