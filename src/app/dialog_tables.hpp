#pragma once
// The text tables of the core's own dialogs, one flat JSON object per language, carried in the
// program. Every table holds the same keys, in the same order, with the same placeholders.
#include <string_view>

namespace qlm::app {

std::string_view dialog_table_en();
std::string_view dialog_table_pt_br();
std::string_view dialog_table_es();
std::string_view dialog_table_fr();
std::string_view dialog_table_de();
std::string_view dialog_table_it();
std::string_view dialog_table_pl();
std::string_view dialog_table_ru();

// The table of a locale tag, compared exactly; English for every other tag.
std::string_view dialog_table_for(std::string_view locale);

}  // namespace qlm::app
