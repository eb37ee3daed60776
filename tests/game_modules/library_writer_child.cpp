// Rewrites the library choices without end, for the test that kills a writer mid-write:
//   qlm_library_writer_child FOLDER
// Every set it writes holds "acc-a"; it prints one byte once its first write is done.
#include <cstdio>
#include <string>

#include "game_modules/library_state.hpp"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  using namespace qlm::game_modules;
  LibraryState state{std::filesystem::path(argv[1])};
  for (int i = 0;; ++i) {
    state.with_choices([i](LibraryChoices& c) {
      // Many keys, so that a write takes a while; "acc-a" is in every set.
      for (int k = 0; k < 200; ++k) {
        if (i % 2 == 0)
          remember_new_account_choice(c, "acc-" + std::to_string(k), "gravewind");
        else if (k != 0)
          forget_new_account_choice(c, "acc-" + std::to_string(k), "gravewind");
      }
    });
    if (i == 0) {
      std::fputc('w', stdout);
      std::fflush(stdout);
    }
  }
}
