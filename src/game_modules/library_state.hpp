#pragma once
// The remembered new-game-account choices of the library: (account, game) pairs for which the
// player confirmed that a new game account is to be created, kept in library-choices.json of the
// application-data folder so the question is asked once, also across restarts.
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "app/json_file_store.hpp"

namespace qlm::game_modules {

// The remembered new-account choices: "account|game" keys in byte order, at most 256.
struct LibraryChoices {
  std::optional<app::JsonFileStore> folder;  // none: kept in memory only
  std::set<std::string> keys;
};

inline constexpr std::string_view library_choices_file = "library-choices.json";
inline constexpr std::size_t max_library_choices = 256;

// The choices of the file in `folder`: an unreadable, over-long (above 65,536 bytes) or
// malformed file counts as empty; the first 256 texts of "new" are kept.
LibraryChoices read_library_choices(std::optional<std::filesystem::path> folder);

// {"new":[keys in order]} without white space; none when a key cannot be written as JSON.
std::optional<std::string> serialize_library_choices(const std::set<std::string>& keys);

// Both write the whole set back when it changed; a write failure keeps the change in memory.
void remember_new_account_choice(LibraryChoices& choices, std::string_view account_id,
                                 std::string_view game_id);
void forget_new_account_choice(LibraryChoices& choices, std::string_view account_id,
                               std::string_view game_id);

// The managed library state: one lock over the choices. The play flow tests a key under the lock
// (`lookup_account_game_key`) and remembers one after its own prompt.
class LibraryState {
 public:
  explicit LibraryState(std::optional<std::filesystem::path> folder)
      : choices_(read_library_choices(std::move(folder))) {}

  // Runs `fn` with the choices under the lock.
  template <typename Fn>
  decltype(auto) with_choices(Fn&& fn) {
    std::lock_guard lock(lock_);
    return fn(choices_);
  }

 private:
  std::mutex lock_;
  LibraryChoices choices_;
};

// The state over library-choices.json of the application-data folder, which is not created
// here; without a folder the choices live in memory only. Never fails.
std::shared_ptr<LibraryState> new_library_state();

}  // namespace qlm::game_modules
