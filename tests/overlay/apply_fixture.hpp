#pragma once
// The apply tests' fixture: a game folder and its state folder, the apply of a release over them
// and the records it leaves.
#include <gtest/gtest.h>

#include "overlay/overlay_apply.hpp"
#include "overlay_fixture.hpp"
#include "support/temp_folder.hpp"

namespace qlm::overlay {

using namespace fixture;

class OverlayApply : public ::testing::Test {
 protected:
  test::TempFolder temp;
  Folders f{temp.path() / "game", temp.path() / "state"};
  ApplyContext ctx{f.game, f.state};
  app::JsonFileStore store{f.state};

  std::expected<ApplyResult, ApplyError> apply(const Release& r, bool dlss = false, ApplyCallback cb = {}) {
    return apply_overlay_release(ctx, r, f.game.string(), dlss, 1700000100, cb);
  }
  template <typename T>
  std::optional<T> record(std::string_view name) {
    auto read = app::read_json_file<T>(store, name);
    return read ? *read : std::nullopt;
  }
};

}  // namespace qlm::overlay
