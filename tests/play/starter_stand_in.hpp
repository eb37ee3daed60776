#pragma once
// The tests' starter program: the stand-in program installed as "qlm-start.exe" in a game folder,
// with the starter file beside it and its pin. Its script says what it prints ("game-started" or
// anything else), how it ends and what it records of its start.
#include <filesystem>

#include "launch/adapters/adapter_records.hpp"
#include "play/gravewind_starter.hpp"
#include "launch/stand_in.hpp"
#include "platform/exe_pin.hpp"

namespace qlm::test {

inline std::string hex_of(const std::array<std::uint8_t, 32>& digest) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (auto b : digest) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

class StarterStandIn {
 public:
  StarterStandIn() : program_("qlm-start.exe", "Gravewind") {
    std::filesystem::permissions(folder(), std::filesystem::perms(0755));
    write_file(folder() / "qlm-start.json", std::string(play::kStarterJson));
    std::filesystem::permissions(folder() / "qlm-start.json", std::filesystem::perms(0644));
    std::filesystem::permissions(exe(), std::filesystem::perms(0755));
  }
  const std::filesystem::path& folder() const { return program_.folder(); }
  const std::filesystem::path& exe() const { return program_.exe(); }
  std::filesystem::path record_path() const { return program_.record_path(); }
  void script(const std::vector<std::string>& lines, bool waits = false) const {
    program_.script(lines, waits);
  }
  void release() const { program_.release(); }
  std::optional<nlohmann::json> wait_record() const { return program_.wait_record(); }
  // The build's pin: its digest and size.
  launch::StarterPin pin() const {
    auto pinned = platform::pin_game_exe(exe());
    auto digest = platform::check_pinned_game_exe(*pinned);
    return {hex_of(*digest), std::filesystem::file_size(exe())};
  }

 private:
  StandIn program_;
};

}  // namespace qlm::test
