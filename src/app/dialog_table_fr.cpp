#include "app/dialog_tables.hpp"

namespace qlm::app {

// Not translated yet: every key falls back to the English table.
std::string_view dialog_table_fr() { return "{}"; }

}  // namespace qlm::app
