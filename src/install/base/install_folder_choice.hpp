#pragma once
// The install folder the player picked for the next base install: the folder choice sets it, the
// start reads it and a start that began clears it. The base install job of a launcher holds one,
// in memory only: a new launcher starts without a pick.
#include <mutex>
#include <optional>

#include "platform/folder_path.hpp"

namespace qlm::install {

class InstallFolderChoice {
 public:
  void remember(std::optional<platform::NormalFolder> folder) {
    std::lock_guard lock(mutex_);
    picked_ = std::move(folder);
  }
  std::optional<platform::NormalFolder> picked() const {
    std::lock_guard lock(mutex_);
    return picked_;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<platform::NormalFolder> picked_;
};

}  // namespace qlm::install
