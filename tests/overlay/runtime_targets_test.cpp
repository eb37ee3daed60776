// The runtime target list: one entry per source item in source order, digests lowered in ASCII only.
#include "overlay/runtime_targets.hpp"

#include <gtest/gtest.h>

namespace qlm::overlay {
namespace {

struct Extra {
  std::string name;
  std::uint64_t size = 0;
  std::string sha256;
  std::string signature;
};
struct Pak {
  std::string path;
  std::uint64_t size = 0;
  std::string sha256;
  std::string url;
};

TEST(RuntimeTargets, OneEntryPerSourceItemInOrder) {
  const files::RuntimeTarget library{"Ashveil.dll", lower_ascii_digest("ABCDEF0123"), 10, false};
  EXPECT_EQ(collect_runtime_targets(library, std::span<const Extra>{}, std::span<const Pak>{}),
            std::vector<files::RuntimeTarget>{library});

  const std::vector<Extra> extras{{"Extra.DLL", 5, "AbC", "sig"}, {"Extra.DLL", 6, "", "sig"}};
  const std::vector<Pak> paks{{"Morrow/Content/Paks/zzz_Ashveil_X.pak", 7,
                               "\xc3\x89"
                               "F9",
                               "url"}};
  const auto targets =
      collect_runtime_targets(library, std::span<const Extra>(extras), std::span<const Pak>(paks));
  const std::vector<files::RuntimeTarget> expected{
      library,
      {"Extra.DLL", "abc", 5, false},
      {"Extra.DLL", "", 6, false},
      {"Morrow/Content/Paks/zzz_Ashveil_X.pak",
       "\xc3\x89"
       "f9",
       7, true},
  };
  EXPECT_EQ(targets, expected);
  EXPECT_EQ(library.sha256, "abcdef0123");
}

}  // namespace
}  // namespace qlm::overlay
