#include "platform/tree_removal.hpp"

#include "platform/file_at.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::platform {
namespace {

// Empties the open folder: every entry is opened or removed by its name in that folder (never by
// a full path, which a folder swapped for a junction meanwhile would lead elsewhere). A folder is
// entered only when it opens as a real folder; anything else at its name goes as a link or file.
void remove_contents(NativeFile folder) {
  // A listing cut short leaves its folder in place, which the removal then reports.
  auto entries = list_folder(folder);
  if (!entries) return;
  for (const auto& entry : *entries) {
    if (entry.kind == EntryKind::folder) {
      if (auto inner = open_folder_at(folder, entry.name)) {
        remove_contents(inner->get());
        inner->reset();
        (void)remove_folder_at(folder, entry.name);
        continue;
      }
    }
    (void)remove_file_at(folder, entry.name);
  }
}

}  // namespace

void remove_tree_once(const std::filesystem::path& path) {
  const auto parent_path = path.parent_path();
  const std::string name = path_utf8(path.filename());
  auto parent = open_folder(parent_path.empty() ? std::filesystem::path(L".") : parent_path);
  if (!parent || name.empty()) return;
  if (auto folder = open_folder_at(parent->get(), name)) {
    remove_contents(folder->get());
    folder->reset();
    (void)remove_folder_at(parent->get(), name);
    return;
  }
  (void)remove_file_at(parent->get(), name);
}

}  // namespace qlm::platform
