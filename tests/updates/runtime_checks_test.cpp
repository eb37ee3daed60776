/*
 * Pins down the rules that decide whether a runtime library, its extra files and its content paks
 * are accepted: channel names, key decoding, sizes, digests, signatures, file names, pak paths and
 * download addresses. Most tests start from a good value made with the fixture keys and spoil one
 * thing per case, so the returned code shows which step refused. Codes are compared as whole
 * texts, with the JSON detail where there is one. Changing a code or the order of the steps
 * therefore changes the results here.
 */
#include <gtest/gtest.h>

#include "qlm-adopted-feed/fixture_keys.hpp"
#include "updates/signed_runtime.hpp"
#include "updates/runtime_checks.hpp"

namespace qlm::updates {
namespace {

using test::sha256_hex;
using test::sign_runtime;

std::span<const std::uint8_t> bytes_of(const std::string& s) { return feed::as_bytes(s); }

// Size, digest and signature all come from the given bytes and the changelist is the accepted
// build, so a case can spoil one field and put the refusal down to it.
RuntimeManifest manifest_for(const std::string& library) {
  RuntimeManifest m;
  m.version = "1";
  m.target_changelist = kRuntimeGameBuild;
  m.size = library.size();
  m.sha256 = sha256_hex(library);
  m.signature = sign_runtime(library);
  return m;
}

// No address comes back for any of these names. The code is what tells a recognised channel from
// an unknown one, and "Stable" shows that the match is case-sensitive.
TEST(RuntimeChecks, ChannelRuleKnowsThreeChannelsExactly) {
  EXPECT_EQ(runtime_manifest_url("stable").error().text(), "CORE_GRAVEWIND_MODULE_PENDING");
  EXPECT_EQ(runtime_manifest_url("beta").error().text(), "CORE_GRAVEWIND_MODULE_PENDING");
  EXPECT_EQ(runtime_manifest_url("dev").error().text(), "CORE_GRAVEWIND_MODULE_PENDING");
  EXPECT_EQ(runtime_manifest_url("Stable").error().text(), "CORE_UPDATES_INVALID_CHANNEL");
  EXPECT_EQ(runtime_manifest_url("").error().text(), "CORE_UPDATES_INVALID_CHANNEL");
}

TEST(RuntimeChecks, KeyDecodesOnlyAsAValidPoint) {
  auto built = decode_runtime_public_key();
  ASSERT_TRUE(built) << built.error().text();
  EXPECT_EQ(*built, feed::fixture::runtime_update_key().public_key) << "test builds carry the tests' key";
  // The first text fails to decode at all. "AAAA" is proper base64 but yields three bytes, so it
  // gets the size code instead.
  EXPECT_EQ(decode_runtime_public_key("not base64!").error().text(), "CORE_UPDATES_KEY_INVALID");
  EXPECT_EQ(decode_runtime_public_key("AAAA").error().text(), "CORE_UPDATES_KEY_SIZE");
  // 32 bytes that are no point of the curve (and zero, a point of small order).
  EXPECT_EQ(decode_runtime_public_key(test::base64_of(std::vector<unsigned char>(32, 0xff).data(), 32))
                .error()
                .text(),
            "CORE_UPDATES_KEY_INVALID");
  EXPECT_EQ(
      decode_runtime_public_key(test::base64_of(std::vector<unsigned char>(32, 0).data(), 32)).error().text(),
      "CORE_UPDATES_KEY_INVALID");
}

TEST(RuntimeChecks, LibraryCheckDecidesByTheFirstFailingStep) {
  const std::string library = "the runtime library";
  const auto good = manifest_for(library);
  EXPECT_TRUE(verify_runtime_signature(good, bytes_of(library)));

  auto upper = good;
  for (auto& c : upper.sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(verify_runtime_signature(upper, bytes_of(library))) << "digests compare without case";

  struct Case {
    const char* label;
    RuntimeManifest manifest;
    std::string bytes;
    const char* code;
  };
  // Digests ignore case but are not trimmed, so one added blank is enough for a mismatch.
  auto spaced = good;
  spaced.sha256 += " ";
  // Size, digest and signature still fit the library here, so only the build number can cause the
  // refusal.
  auto other_build = good;
  other_build.target_changelist = 647471;
  auto short_size = good;
  short_size.size -= 1;
  // A 64-byte signature takes 88 base64 characters, the last two being padding. Cutting at 86
  // removes just the padding, and the decoder must insist on it.
  auto unpadded = good;
  unpadded.signature = unpadded.signature.substr(0, 86);
  // 63 bytes encode to 84 characters with no padding, so this text decodes cleanly and is refused
  // for its length.
  auto short_sig = good;
  short_sig.signature = test::base64_of(std::vector<unsigned char>(63, 1).data(), 63);
  // A well-formed signature from another key gets the FAILED code, while INVALID is kept for text
  // that does not give 64 bytes.
  auto stranger = good;
  stranger.signature = test::sign_with(feed::fixture::stranger_key(), library);
  // In the last case only the final letter differs and the length stays the same, so the size step
  // passes. Digest and signature are both wrong for those bytes, and the hash code shows that the
  // digest is compared first.
  const std::vector<Case> cases = {
      {"trailing space in the digest", spaced, library, "CORE_UPDATES_HASH_FAILED"},
      {"another build with a matching digest", other_build, library, "CORE_UPDATES_BUILD_MISMATCH"},
      {"size differs", short_size, library, "CORE_UPDATES_BUILD_MISMATCH"},
      {"86 characters without padding", unpadded, library, "CORE_UPDATES_SIGNATURE_INVALID"},
      {"63 bytes", short_sig, library, "CORE_UPDATES_SIGNATURE_INVALID"},
      {"another key", stranger, library, "CORE_UPDATES_SIGNATURE_FAILED"},
      {"other bytes", good, "the runtime librarY", "CORE_UPDATES_HASH_FAILED"},
  };
  for (const auto& c : cases) {
    auto r = verify_runtime_signature(c.manifest, bytes_of(c.bytes));
    // Stops the test on an unexpected success, because error() may only be read when there is one.
    ASSERT_FALSE(r) << c.label;
    EXPECT_EQ(r.error().text(), c.code) << c.label;
  }
}

TEST(RuntimeChecks, LibraryOfExactlyTheLimitPassesTheSizeStepAndOneByteMoreDoesNot) {
  std::string big(kRuntimeFileLimit, '\0');
  auto m = manifest_for("x");
  m.size = big.size();
  // The digest is made up, so the check is bound to end in a hash failure. Reaching that code
  // proves that the size step let the buffer through, with no need to sign it.
  m.sha256 = std::string(64, '0');
  EXPECT_EQ(verify_runtime_signature(m, bytes_of(big)).error().text(), "CORE_UPDATES_HASH_FAILED");
  big.push_back('\0');
  // The manifest's size follows the buffer again, so the mismatch comes from the limit and not
  // from two differing sizes.
  m.size = big.size();
  EXPECT_EQ(verify_runtime_signature(m, bytes_of(big)).error().text(), "CORE_UPDATES_BUILD_MISMATCH");
}

TEST(RuntimeChecks, ExtraFileCodesNameTheFile) {
  const std::string bytes = "extra bytes";
  ExtraFile e{"helper.dll", bytes.size(), sha256_hex(bytes), sign_runtime(bytes), "u"};
  const auto key = *decode_runtime_public_key();
  EXPECT_TRUE(check_extra_file(e, bytes_of(bytes), key));
  // The extra byte spoils the digest as well, so the size code shows that the size is looked at
  // first.
  auto longer = bytes + "!";
  EXPECT_EQ(check_extra_file(e, bytes_of(longer), key).error().text(),
            R"(CORE_UPDATES_EXTRA_SIZE {"name":"helper.dll"})");
  auto hash = e;
  // Swaps the first digit for another valid one, so the digest stays well-formed and is certain to
  // differ.
  hash.sha256[0] = hash.sha256[0] == '0' ? '1' : '0';
  EXPECT_EQ(check_extra_file(hash, bytes_of(bytes), key).error().text(),
            R"(CORE_UPDATES_EXTRA_HASH {"name":"helper.dll"})");
  auto sig = e;
  // Decodes to three bytes, which is a malformed signature. The foreign one below is well-formed
  // and fails only against the key, hence its separate code.
  sig.signature = "AAAA";
  EXPECT_EQ(check_extra_file(sig, bytes_of(bytes), key).error().text(),
            R"(CORE_UPDATES_EXTRA_SIGNATURE {"name":"helper.dll"})");
  auto foreign = e;
  foreign.signature = test::sign_with(feed::fixture::overlay_stable_key(), bytes);
  EXPECT_EQ(check_extra_file(foreign, bytes_of(bytes), key).error().text(),
            R"(CORE_UPDATES_EXTRA_SIGNATURE_FAILED {"name":"helper.dll"})");
}

TEST(RuntimeChecks, ExtraNameRule) {
  // These come close to names reserved by Windows without being one: COM1 to COM9 are devices,
  // com0 and comx are not, and console.dll merely begins with CON.
  for (const char* ok :
       {"helper.dll", ".hidden", "a-b_c.1", "Ashveil.dlx", "comx.dll", "com0.txt", "console.dll"})
    EXPECT_TRUE(is_safe_extra_name(ok)) << ok;
  // Windows reserves device names in any case and with any extension, and it drops a trailing dot,
  // so "helper.dll." would land on helper.dll. The library's own name is refused in any case too.
  for (const char* bad :
       {"", ".", "..", "a..b", "dir/x.dll", "dir\\x.dll", "C:x", "x y.dll", "Ashveil.dll", "ASHVEIL.DLL",
        "helper.dll.", "helper.", "CON", "con.txt", "Nul.dll", "aux", "prn.x", "COM1", "lpt9.dll"})
    EXPECT_FALSE(is_safe_extra_name(bad)) << bad;
  EXPECT_TRUE(is_safe_extra_name(std::string(96, 'a')));
  EXPECT_FALSE(is_safe_extra_name(std::string(97, 'a')));
}

TEST(RuntimeChecks, ExtraNamesMayNotMeetOneAnotherOrTheLibrarysSiblings) {
  // Gives back the first name that breaks a rule, or nullopt when the whole list may stand.
  const auto with = [](std::vector<std::string> names) {
    RuntimeManifest m;
    for (auto& n : names) m.extra_files.push_back({n, 1, "", "", ""});
    return first_unsafe_extra_name(m);
  };
  EXPECT_EQ(with({"a.dll", "b.dll"}), std::nullopt);
  EXPECT_EQ(with({"a.dll", "A.DLL"}), "A.DLL");
  EXPECT_EQ(with({"Ashveil.dll.bak"}), "Ashveil.dll.bak");
  EXPECT_EQ(with({"ashveil.dll.NEW"}), "ashveil.dll.NEW");
  // A clash with a .new or .bak sibling is found in either order, and the name reported is the
  // later of the two: a.dll.new here, a.dll in the next check.
  EXPECT_EQ(with({"a.dll", "a.dll.new"}), "a.dll.new");
  EXPECT_EQ(with({"a.dll.bak", "a.dll"}), "a.dll");
  EXPECT_EQ(with({"ok.dll", "CON.dll"}), "CON.dll");
}

TEST(RuntimeChecks, PakPathRuleAndManifestCheck) {
  RuntimeManifest m;
  EXPECT_TRUE(check_manifest_paks(m));
  const auto with = [](std::vector<std::string> paths) {
    RuntimeManifest m;
    for (auto& p : paths) m.content_paks.push_back({p, 1, "", "", ""});
    return check_manifest_paks(m);
  };
  // The extension may be in any case, but the folder part must match exactly, as the refused
  // "morrow/" below shows.
  EXPECT_TRUE(with({"Morrow/Content/Paks/abc.PAK"}));
  for (const char* bad :
       {"Morrow/Content/Paks/.pak", "morrow/Content/Paks/abc.pak", "Morrow/Content/Paks/x/abc.pak",
        "Morrow/Content/Paks/a..b.pak", "Morrow\\Content\\Paks\\abc.pak", "Morrow/Content/Paks/abc.pa"}) {
    auto r = with({bad});
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error().text(), "CORE_UPDATES_MANIFEST_READ");
  }
  EXPECT_FALSE(with({"Morrow/Content/Paks/abc.pak", "Morrow/Content/Paks/ABC.pak"})) << "a pak listed twice";
}

TEST(RuntimeChecks, DownloadAddressApproval) {
  // Scheme, host and port must agree with this reference, while path, query, fragment and user
  // name are not compared. Port 443 is the https default and host names ignore case, so
  // RUNTIME.example:443 is the same place.
  const std::string ref = "https://runtime.example/launcher/v1/runtime";
  EXPECT_TRUE(approve_runtime_url("https://runtime.example/files/a", ref));
  EXPECT_TRUE(approve_runtime_url("https://RUNTIME.example:443/other?q#f", ref));
  EXPECT_TRUE(approve_runtime_url("https://user@runtime.example/x", ref));
  EXPECT_FALSE(approve_runtime_url("https://runtime.example:8443/x", ref));
  EXPECT_FALSE(approve_runtime_url("https://cdn.runtime.example/x", ref));
  EXPECT_FALSE(approve_runtime_url("http://runtime.example/x", ref));
  EXPECT_FALSE(approve_runtime_url("not an address", ref));
  EXPECT_FALSE(approve_runtime_url("http://127.0.0.1:3000/x", "http://127.0.0.1:3000/launcher/v1/runtime"))
      << "a plain http reference approves nothing";
  EXPECT_FALSE(approve_runtime_url("https://127.0.0.1:3000/x", runtime_manifest_reference()));
}

TEST(RuntimeChecks, PakSignatureCoversItsStatement) {
  // The digest starts in upper case on purpose: the statement must carry it as "ab", so both
  // spellings lead to the same signed text.
  ContentPak pak{"Morrow/Content/Paks/extra.pak", 5, "AB" + std::string(62, 'c'), "", "u"};
  const auto key = *decode_runtime_public_key();
  // The statement is built from path, size and digest, so these must be final before signing. That
  // is why changing the size from 5 to 6 below breaks the signature.
  pak.signature = sign_runtime(content_pak_statement(pak));
  EXPECT_EQ(content_pak_statement(pak),
            "ASHVEIL_RUNTIME_CONTENT_PAK\nv1\nMorrow/Content/Paks/extra.pak\n5\nab" + std::string(62, 'c'));
  EXPECT_TRUE(check_content_pak_signature(pak, key));
  auto bigger = pak;
  bigger.size = 6;
  EXPECT_EQ(check_content_pak_signature(bigger, key).error().text(),
            R"(CORE_UPDATES_PAK_SIGNATURE_FAILED {"name":"extra.pak"})");
  auto garbled = pak;
  garbled.signature = "???";
  EXPECT_EQ(check_content_pak_signature(garbled, key).error().text(),
            R"(CORE_UPDATES_PAK_SIGNATURE {"name":"extra.pak"})");
}

TEST(RuntimeChecks, PakPlacesUnderTheGameFolderOnly) {
  // The game folder is found by stepping up over Morrow/Binaries/Win64, which leaves /games/G, and
  // the pak path is then added to it. A folder such as /games/G/bin does not have that ending, so
  // there is nothing to start from.
  EXPECT_EQ(content_pak_path("/games/G/Morrow/Binaries/Win64", "Morrow/Content/Paks/abc.pak").value_or(""),
            std::filesystem::path("/games/G/Morrow/Content/Paks/abc.pak"));
  EXPECT_EQ(content_pak_path("/games/G/bin", "Morrow/Content/Paks/abc.pak").error().text(),
            "CORE_UPDATES_PAK_NO_GAME_FOLDER");
  EXPECT_EQ(content_pak_path("/games/G/Morrow/Binaries/Win64", "Morrow/Content/Paks/x/a.pak").error().text(),
            "CORE_GAME_FILES_UNSAFE_PAK");
}

}  // namespace
}  // namespace qlm::updates
