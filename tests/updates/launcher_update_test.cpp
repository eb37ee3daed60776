/*
 * Exercises the launcher's own update path: minisign checks on a package, version comparison, the
 * folder argument for the installer, and the rules that keep an update back while other work is
 * going on. The signature tests build keys and signature files with MinisignSigner and give them,
 * whole or edited, to the platform verifier. The hold tests wire HoldProbes to local flags, a
 * local gate and a local runtime lock, so that one input at a time can be flipped and the reason
 * code read. The installing flag is reached through app::launcher_update_installing() instead of a
 * probe, so a hold must be released for it to drop.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <span>

#include "app/launch_flags.hpp"
#include "framework/plugins/updater.hpp"
#include "platform/minisign.hpp"
#include "updates/launcher_install.hpp"
#include "updates/minisign_signer.hpp"

namespace qlm::updates {
namespace {

using test::MinisignSigner;

// The span views the string's own storage, so the string must outlive the call that receives it.
std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(Minisign, OnlyASignatureOfThisKeyOverTheseBytesVerifies) {
  // other has a different seed but the default id 0x5A, so the id alone cannot tell it from
  // signer. other_id is the reverse: the same seed 0x91, and so the same key pair, with only the
  // eight id bytes changed to 0x77.
  const MinisignSigner signer(0x91), other(0x92), other_id(0x91, 0x77);
  auto key = platform::parse_minisign_public_key(signer.public_key_setting());
  ASSERT_TRUE(key) << key.error();
  const std::string package = "launcher package bytes";
  struct Case {
    const char* what;
    std::string signature;
    std::string message;
    bool ok;
  } cases[] = {
      {"prehashed", signer.sign(package), package, true},
      {"plain", signer.sign(package, false), package, true},
      {"other bytes", signer.sign(package), package + "!", false},
      {"another key with the same id", other.sign(package), package, false},
      {"another key id", other_id.sign(package), package, false},
      {"not base64", "%%%", package, false},
      {"empty", "", package, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::verify_minisign(*key, c.signature, bytes_of(c.message)).has_value(), c.ok) << c.what;

  // The trusted comment is covered by the global signature.
  std::string file;
  {
    const std::string b64 = signer.sign(package);
    std::vector<unsigned char> raw(b64.size());
    std::size_t n = 0;
    // sign() returns the whole signature file in base64, and decoding it gives the text whose
    // lines can be edited. Four characters decode to at most three bytes, so a buffer of the
    // encoded length is large enough, and n receives the real length.
    sodium_base642bin(raw.data(), raw.size(), b64.data(), b64.size(), nullptr, &n, nullptr,
                      sodium_base64_VARIANT_ORIGINAL);
    file.assign(raw.begin(), raw.begin() + static_cast<long>(n));
  }
  ASSERT_TRUE(platform::verify_minisign(*key, file, bytes_of(package))) << "the file's own text is accepted";
  // Both strings are 11 characters long, so only the digit changes. The signature over the package
  // still fits, which leaves the global signature as the one thing that can refuse the file.
  const auto at = file.find("timestamp:1");
  file.replace(at, 11, "timestamp:2");
  EXPECT_FALSE(platform::verify_minisign(*key, file, bytes_of(package)));
  EXPECT_FALSE(platform::parse_minisign_public_key("key"));
}

// The trusted comment is signed byte for byte: only the line terminator (LF or CR LF) is not
// part of it, so a blank added to it is refused and a comment signed with one verifies.
TEST(Minisign, TheTrustedCommentKeepsEveryByteButItsTerminator) {
  const MinisignSigner signer(0x91);
  auto key = platform::parse_minisign_public_key(signer.public_key_setting());
  ASSERT_TRUE(key) << key.error();
  const std::string package = "launcher package bytes";
  const auto file_of = [](const std::string& b64) {
    std::vector<unsigned char> raw(b64.size());
    std::size_t n = 0;
    sodium_base642bin(raw.data(), raw.size(), b64.data(), b64.size(), nullptr, &n, nullptr,
                      sodium_base64_VARIANT_ORIGINAL);
    return std::string(raw.begin(), raw.begin() + static_cast<long>(n));
  };
  // Replaces the first match only. The text in from must occur in the file, because replace throws
  // when find returns npos.
  const auto edited = [](std::string file, const std::string& from, const std::string& to) {
    file.replace(file.find(from), from.size(), to);
    return file;
  };
  const std::string plain = file_of(signer.sign(package, true, "t:1"));
  std::string crlf;
  // Turns each LF into CR LF. The signed bytes stay as they were, since the signer covers the
  // comment's text without its line end.
  for (char c : plain) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // In the "a CR added" case only the last CR belongs to the terminator, so the comment reads as
  // "t:1" plus a CR, which was not what was signed.
  struct Case {
    const char* what;
    std::string file;
    bool ok;
  } cases[] = {
      {"as signed", plain, true},
      {"with CR LF line ends", crlf, true},
      {"a space added", edited(plain, "t:1\n", "t:1 \n"), false},
      {"a CR added", edited(crlf, "t:1\r\n", "t:1\r\r\n"), false},
      {"signed with a trailing space", file_of(signer.sign(package, true, "t:1 ")), true},
      {"its trailing space taken away",
       edited(file_of(signer.sign(package, true, "t:1 ")), "t:1 \n", "t:1\n"), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::verify_minisign(*key, c.file, bytes_of(package)).has_value(), c.ok) << c.what;
}

TEST(LauncherVersions, CompareNumericPartsOnly) {
  // Parts compare as numbers, so 1.10.0 is above 1.9.0 although "9" sorts after "1" as text. A
  // missing part counts as zero (1.5 equals 1.5.0), and so does one that is no number (1.x.3
  // equals 1.0.3). A "-beta.2" suffix has no weight, so a beta and its release compare equal.
  struct Case {
    const char* a;
    const char* b;
    int order;
  } cases[] = {{"1.5.0-beta.2", "1.5.0", 0}, {"1.10.0", "1.9.0", 1}, {"1.5", "1.5.0", 0},
               {"1.4.0", "1.5.0", -1},       {"1.x.3", "1.0.3", 0},  {"2.0.0+build", "1.99", 1}};
  for (const auto& c : cases) EXPECT_EQ(fw::compare_versions(c.a, c.b), c.order) << c.a << " vs " << c.b;
}

TEST(LauncherInstallFolder, TheInstallerGetsThePlainFolder) {
  struct Case {
    const char* folder;
    const char* answer;
  } cases[] = {
      {R"(\\?\C:\Games\Launcher\)", R"(/D=C:\Games\Launcher)"},
      {R"(C:\Games\Launcher)", R"(/D=C:\Games\Launcher)"},
      {"/opt/quillmor", "/D=/opt/quillmor"},
      {"/opt/quillmor ", nullptr},
      {"/opt/quill\"mor", nullptr},
      {"/opt/quill\nmor", nullptr},
      {"relative/folder", nullptr},
      {"/opt/\xff", nullptr},
  };
  for (const auto& c : cases) {
    auto got = installer_target_dir(c.folder);
    if (c.answer)
      EXPECT_EQ(got.value_or("refused"), c.answer) << c.folder;
    else
      EXPECT_EQ(got.error().text(), "CORE_APP_UPDATE_NOT_INSTALLED") << c.folder;
  }
}

// Every holder of the launch gate (a graphics save or restore, the base install, the overlay job,
// a launch, a server change) keeps the launcher update back while it holds it, and lets it go on
// once it is done.
TEST(LauncherUpdateHold, EveryHolderOfTheGateHoldsTheUpdateBack) {
  servers::ChangeGate gate;
  RuntimeUpdateLock lock;
  HoldProbes p;
  p.game_running = [] { return false; };
  p.game_process_running = []() -> std::expected<bool, app::CodedError> { return false; };
  p.base_install_running = [] { return false; };
  p.gate = [&]() -> servers::ChangeGate& { return gate; };
  p.runtime_lock = [&]() -> RuntimeUpdateLock& { return lock; };
  // Each lambda keeps its holder in a local while the reason is computed and drops it on return.
  // The other probes answer no, so the busy code can only come from the gate.
  const std::pair<const char*, std::function<bool()>> holders[] = {
      {"the permit itself (settings writer, base install, overlay job, direct start)",
       [&] {
         auto held = gate.try_acquire();
         return held && update_hold_reason(false, p) == "CORE_UPDATES_HOLD_BUSY";
       }},
      {"a launch being prepared",
       [&] {
         auto held = servers::try_prepare_launch(gate);
         return held && update_hold_reason(false, p) == "CORE_UPDATES_HOLD_BUSY";
       }},
      {"a server change",
       [&] {
         auto held = servers::acquire_server_change_guard(gate, [] { return false; });
         return held && update_hold_reason(false, p) == "CORE_UPDATES_HOLD_BUSY";
       }},
  };
  for (const auto& [name, holds] : holders) {
    EXPECT_TRUE(holds()) << name;
    EXPECT_FALSE(gate.launch_preparing()) << name;
    EXPECT_EQ(update_hold_reason(false, p), std::nullopt) << name;
  }
}

TEST(LauncherUpdateHold, ReasonsInTheirOrderAndTheHoldTakesBothLocks) {
  servers::ChangeGate gate;
  RuntimeUpdateLock lock;
  bool game = false, install = false;
  // The process scan has three outcomes: a game, no game, or an error when the look itself failed.
  std::expected<bool, app::CodedError> scan = false;
  HoldProbes p;
  p.game_running = [&] { return game; };
  p.game_process_running = [&] { return scan; };
  p.base_install_running = [&] { return install; };
  p.gate = [&]() -> servers::ChangeGate& { return gate; };
  p.runtime_lock = [&]() -> RuntimeUpdateLock& { return lock; };

  EXPECT_EQ(update_hold_reason(false, p), std::nullopt);
  // The first argument decides how a failed scan counts: false passes over it, true treats it as a
  // running game.
  scan = std::unexpected(app::CodedError("CORE_LAUNCH_PROCESS_CHECK"));
  EXPECT_EQ(update_hold_reason(false, p), std::nullopt) << "a failed look is no game for the notice";
  EXPECT_EQ(update_hold_reason(true, p), "CORE_UPDATES_HOLD_GAME") << "and a game for the install";
  scan = false;
  game = true;
  EXPECT_EQ(update_hold_reason(false, p), "CORE_UPDATES_HOLD_GAME");
  // game is still true, so this answer shows that a running base install is named ahead of a
  // running game.
  install = true;
  EXPECT_EQ(update_hold_reason(false, p), "CORE_GAME_INSTALL_UPDATE_HOLD");
  game = install = false;
  {
    auto runtime_install = lock.try_take();
    EXPECT_EQ(update_hold_reason(false, p), "CORE_UPDATES_HOLD_BUSY") << "without waiting for the lock";
    // A refused attempt must also leave the installing flag down, which the next check confirms.
    EXPECT_EQ(take_update_hold(p).error().text(), "CORE_UPDATES_HOLD_BUSY");
    EXPECT_FALSE(app::launcher_update_installing().load());
  }
  {
    auto launch = servers::try_prepare_launch(gate);
    EXPECT_EQ(update_hold_reason(false, p), "CORE_UPDATES_HOLD_BUSY");
  }
  // kept outlives the inner block, while the hold it was moved from is destroyed at the block's
  // end. If that destructor still released anything, the checks after the block would find the
  // flag, the gate or the lock free.
  std::optional<UpdateHold> kept;
  {
    auto hold = take_update_hold(p);
    ASSERT_TRUE(hold);
    kept.emplace(std::move(*hold));
  }
  EXPECT_TRUE(app::launcher_update_installing().load()) << "a moved-from hold releases nothing";
  EXPECT_TRUE(gate.launch_preparing());
  EXPECT_TRUE(lock.held());
  EXPECT_FALSE(servers::try_prepare_launch(gate)) << "no launch while the hold lives";
  // Destroying the hold gives back all three together: the flag, the gate and the runtime lock.
  kept.reset();
  EXPECT_FALSE(app::launcher_update_installing().load());
  EXPECT_FALSE(gate.launch_preparing());
  EXPECT_FALSE(lock.held());
}

}  // namespace
}  // namespace qlm::updates
