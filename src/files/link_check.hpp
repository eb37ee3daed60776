#pragma once
// Link checks on the way into the game folder. A link (on Windows any reparse point) anywhere
// between the game folder and a game file, or on one of the file's staging siblings, could send a
// write outside the folder, so every caller refuses anything but Clear.
#include <filesystem>
#include <string_view>

#include "platform/folder_path.hpp"

namespace qlm::files {

enum class LinkCheck {
  Unreadable,  // the entry could not be looked at
  Link,        // the entry is a link
  Clear,       // absent, or present and not a link
};

std::string_view link_check_name(LinkCheck check) noexcept;

// The entry itself, links not followed: a missing entry is Clear.
LinkCheck classify_path(const platform::NormalFolder& path);

// The game folder, each folder of the relative path, the file, then its ".qlmpart", ".qlmnew"
// and ".qlmbak" siblings, in that order; the first answer that is not Clear. Folders and files
// that do not exist yet are Clear, so the check can run before anything is created.
LinkCheck check_no_links(const platform::NormalFolder& game_folder, std::string_view relative);

}  // namespace qlm::files
