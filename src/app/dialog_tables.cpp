#include "app/dialog_tables.hpp"

namespace qlm::app {

std::string_view dialog_table_for(std::string_view locale) {
  if (locale == "pt-BR") return dialog_table_pt_br();
  if (locale == "es") return dialog_table_es();
  if (locale == "fr") return dialog_table_fr();
  if (locale == "de") return dialog_table_de();
  if (locale == "it") return dialog_table_it();
  if (locale == "pl") return dialog_table_pl();
  if (locale == "ru") return dialog_table_ru();
  return dialog_table_en();
}

}  // namespace qlm::app
