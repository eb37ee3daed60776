# The embedded base-game file list: a build input. qlm_embed_base_file_list(TARGET DOCUMENT) puts
# the document's bytes into TARGET as program data and the entry count and byte total its header
# declares ("total_arquivos", "tamanho_total") beside them, so the parser's expectations come from
# the same input and never from numbers written in the code.
function(qlm_embed_base_file_list target document)
  if(NOT EXISTS "${document}")
    message(FATAL_ERROR "QLM_BASE_FILE_LIST names no file: ${document}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${document}")
  file(READ "${document}" text)
  string(JSON count ERROR_VARIABLE count_error GET "${text}" total_arquivos)
  string(JSON total ERROR_VARIABLE total_error GET "${text}" tamanho_total)
  if(count_error OR total_error OR NOT count MATCHES "^[0-9]+$" OR NOT total MATCHES "^[0-9]+$")
    message(FATAL_ERROR "${document} declares no whole total_arquivos and tamanho_total")
  endif()
  set(gen "${CMAKE_CURRENT_BINARY_DIR}/generated/base_file_list")
  file(MAKE_DIRECTORY "${gen}")
  file(CONFIGURE OUTPUT "${gen}/base_list_blob.S" CONTENT
"  .section .rodata
  .global qlm_base_list_begin
  .global qlm_base_list_end
qlm_base_list_begin:
  .incbin \"${document}\"
qlm_base_list_end:
  .byte 0
#ifdef __ELF__
  .section .note.GNU-stack,\"\",@progbits
#endif
")
  file(CONFIGURE OUTPUT "${gen}/base_list_data.cpp" CONTENT
"// Generated from ${document}.
#include <cstdint>
#include <string_view>

extern \"C\" const char qlm_base_list_begin[];
extern \"C\" const char qlm_base_list_end[];

namespace qlm::install {
std::string_view embedded_base_list() {
  return {qlm_base_list_begin, static_cast<std::size_t>(qlm_base_list_end - qlm_base_list_begin)};
}
std::uint64_t embedded_base_list_count() { return ${count}u; }
std::uint64_t embedded_base_list_total() { return ${total}u; }
}  // namespace qlm::install
")
  set_source_files_properties("${gen}/base_list_blob.S" PROPERTIES LANGUAGE ASM OBJECT_DEPENDS "${document}")
  target_sources(${target} PRIVATE "${gen}/base_list_blob.S" "${gen}/base_list_data.cpp")
endfunction()
