#pragma once
// Removing a folder and everything in it without ever following a link: a link anywhere is
// removed as a link, and a folder swapped for a link while it is emptied is never entered
// (each folder is opened, checked and listed through its own handle).
#include <filesystem>

namespace qlm::platform {

// One pass: a file or a link at `path` is removed; a folder is emptied and removed. What cannot
// be removed stays (a file another program holds open, say); the caller may try again.
void remove_tree_once(const std::filesystem::path& path);

}  // namespace qlm::platform
