/*
 * Feeds literal JSON to parse_runtime_manifest and checks which texts it accepts, what the
 * accepted ones hold, and which are refused. Most bodies are built by wrapping one shared run of
 * required keys in braces and appending the keys under test. The last test passes a parsed
 * manifest on to runtime_file_list and compares the flat list it returns.
 */
#include <gtest/gtest.h>

#include "updates/runtime_manifest.hpp"

namespace qlm::updates {
namespace {

// Has no braces of its own, so a test can append further keys before closing the object. The
// digest is upper case on purpose: the file list test expects it back as "ab".
const std::string kRequired =
    R"("version":"1.0.0","targetChangelist":647472,"size":3,"sha256":"AB","signature":"s","url":"https://x/a")";

TEST(RuntimeManifest, RequiredKeysAloneReadWithEmptyListsAndNoCapabilities) {
  auto m = parse_runtime_manifest("{" + kRequired + "}");
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(m->version, "1.0.0");
  EXPECT_EQ(m->target_changelist, 647472u);
  EXPECT_TRUE(m->extra_files.empty());
  EXPECT_TRUE(m->content_paks.empty());
  EXPECT_FALSE(m->capabilities);

  // An explicit null reads the same as a missing key, while {} gives a present value with no names
  // and an empty signature.
  auto nulled = parse_runtime_manifest("{" + kRequired + R"(,"capabilities":null})");
  ASSERT_TRUE(nulled);
  EXPECT_FALSE(nulled->capabilities);
  auto empty = parse_runtime_manifest("{" + kRequired + R"(,"capabilities":{}})");
  ASSERT_TRUE(empty);
  ASSERT_TRUE(empty->capabilities);
  EXPECT_TRUE(empty->capabilities->names.empty());
  EXPECT_EQ(empty->capabilities->signature, "");
}

TEST(RuntimeManifest, ArrayFormAndUnknownKeysRead) {
  auto arrays = parse_runtime_manifest(R"(["2.0","647472",1,"aa","s","u"])");
  EXPECT_FALSE(arrays) << "a build given as text is refused in the array form too";
  // Values go by position here: version, build, size, digest, signature, url, then the extra
  // files, whose entries are arrays too.
  arrays = parse_runtime_manifest(R"(["2.0",647472,1,"aa","s","u",[["x.dll",1,"bb","s","u"]]])");
  ASSERT_TRUE(arrays) << arrays.error();
  ASSERT_EQ(arrays->extra_files.size(), 1u);
  EXPECT_EQ(arrays->extra_files[0].name, "x.dll");
  EXPECT_FALSE(parse_runtime_manifest(R"(["2.0",647472,1,"aa","s"])")) << "a required value is missing";

  auto unknown =
      parse_runtime_manifest("{" + kRequired + R"(,"note":{"deep":[[1,{"a":null}]]},"extraFiles":[]})");
  ASSERT_TRUE(unknown) << unknown.error();
}

TEST(RuntimeManifest, BadValuesFailTheRead) {
  // Null is refused for the two lists although capabilities accepts it. 4294967296 is 2^32, one
  // more than an unsigned 32-bit build can hold.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"extraFiles null", "{" + kRequired + R"(,"extraFiles":null})"},
      {"contentPaks null", "{" + kRequired + R"(,"contentPaks":null})"},
      {"build above 32 bits",
       R"({"version":"1","targetChangelist":4294967296,"size":3,"sha256":"a","signature":"s","url":"u"})"},
      {"negative size",
       R"({"version":"1","targetChangelist":1,"size":-1,"sha256":"a","signature":"s","url":"u"})"},
      {"fractional size",
       R"({"version":"1","targetChangelist":1,"size":1.5,"sha256":"a","signature":"s","url":"u"})"},
      {"size as text",
       R"({"version":"1","targetChangelist":1,"size":"3","sha256":"a","signature":"s","url":"u"})"},
      {"version twice", "{" + kRequired + R"(,"version":"2"})"},
      {"missing url", R"({"version":"1","targetChangelist":1,"size":3,"sha256":"a","signature":"s"})"},
      {"second document", "{" + kRequired + "} {}"},
      {"names not a list", "{" + kRequired + R"(,"capabilities":{"names":"dx12"}})"},
  };
  for (const auto& [label, body] : cases) EXPECT_FALSE(parse_runtime_manifest(body)) << label;
  // The brackets balance, so depth is what fails this body, even though the value sits under a key
  // the reader does not know.
  std::string deep(130, '[');
  deep += std::string(130, ']');
  EXPECT_FALSE(parse_runtime_manifest("{" + kRequired + R"(,"x":)" + deep + "}")) << "nesting past 128";
  // The largest accepted values, 2^32-1 and 2^64-1; reading the size through a double or a signed
  // 64-bit integer would break this.
  EXPECT_TRUE(parse_runtime_manifest(
      R"({"version":"1","targetChangelist":4294967295,"size":18446744073709551615,"sha256":"a","signature":"s","url":"u"})"));
}

TEST(RuntimeManifest, FileListHoldsLibraryExtrasThenPaksWithLowerDigests) {
  // b.dll comes before a.dll to show that manifest order is kept, not sorted. The library leads
  // the list under a name the manifest does not carry, and the final flag is true just for the
  // pak.
  auto m = parse_runtime_manifest(
      "{" + kRequired +
      R"(,"extraFiles":[{"name":"b.dll","size":1,"sha256":"CD","signature":"s","url":"u"},)"
      R"({"name":"a.dll","size":2,"sha256":"Ef","signature":"s","url":"u"}],)"
      R"("contentPaks":[{"path":"Morrow/Content/Paks/x.pak","size":9,"sha256":"0A","signature":"s","url":"u"}]})");
  ASSERT_TRUE(m) << m.error();
  const auto list = runtime_file_list(*m);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0], (files::RuntimeTarget{"Ashveil.dll", "ab", 3, false}));
  EXPECT_EQ(list[1], (files::RuntimeTarget{"b.dll", "cd", 1, false}));
  EXPECT_EQ(list[2], (files::RuntimeTarget{"a.dll", "ef", 2, false}));
  EXPECT_EQ(list[3], (files::RuntimeTarget{"Morrow/Content/Paks/x.pak", "0a", 9, true}));
}

}  // namespace
}  // namespace qlm::updates
