# The Windows target's libraries: the Windows API where it does the job, the libraries
# scripts/windows_deps builds from Debian's sources, and the header-only ones as Debian ships
# them (linked into the same prefix). Everything links statically, so launcher.exe and the test
# programs need no DLL of their own.
set(QLM_WINDOWS_INCLUDE ${QLM_WINDOWS_DEPS}/include)
set(QLM_WINDOWS_LIB ${QLM_WINDOWS_DEPS}/lib)
if(NOT EXISTS ${QLM_WINDOWS_LIB}/libsodium.a)
  message(FATAL_ERROR "The Windows libraries are missing from ${QLM_WINDOWS_DEPS}: run scripts/setup")
endif()

add_compile_definitions(UNICODE _UNICODE NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00 SODIUM_STATIC U_STATIC_IMPLEMENTATION)
add_link_options(-static -static-libgcc -static-libstdc++)

enable_language(RC)

# The system libraries that are not KnownDLLs (WINHTTP, CRYPT32, bcrypt) would be searched beside
# the program first, so a library of that name planted in a Downloads folder would load with it.
# They are linked through delay-import libraries instead, made here from mingw-w64's own import
# libraries and found before them: each loads at its first call, after the program has limited
# the search to the system folder (platform::load_system_libraries_from_system_folder_only).
# The other system libraries the programs import are KnownDLLs, always the system folder's own.
set(QLM_DELAY_IMPORT_DIR ${CMAKE_BINARY_DIR}/delay-import)
file(MAKE_DIRECTORY ${QLM_DELAY_IMPORT_DIR})
foreach(system_library winhttp:WINHTTP.dll crypt32:CRYPT32.dll bcrypt:bcrypt.dll)
  string(REPLACE ":" ";" parts ${system_library})
  list(GET parts 0 lib)
  list(GET parts 1 dll)
  set(import_lib /usr/${QLM_MINGW_HOST}/lib/lib${lib}.a)
  set(delay_lib ${QLM_DELAY_IMPORT_DIR}/lib${lib}.a)
  if(NOT EXISTS ${delay_lib} OR ${import_lib} IS_NEWER_THAN ${delay_lib})
    execute_process(COMMAND ${CMAKE_NM} --defined-only ${import_lib} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
    # Every function the import library names ("I __imp_NAME" beside "T NAME").
    string(REGEX MATCHALL "[0-9a-f]+ T [A-Za-z_][A-Za-z0-9_@]*" functions "${symbols}")
    set(def "LIBRARY ${dll}\nEXPORTS\n")
    foreach(entry ${functions})
      string(REGEX REPLACE "^[0-9a-f]+ T " "" name "${entry}")
      string(APPEND def "${name}\n")
    endforeach()
    file(WRITE ${QLM_DELAY_IMPORT_DIR}/${lib}.def "${def}")
    execute_process(COMMAND ${CMAKE_DLLTOOL} --input-def ${QLM_DELAY_IMPORT_DIR}/${lib}.def --dllname ${dll}
                            --output-delaylib ${delay_lib} COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
add_link_options(-L${QLM_DELAY_IMPORT_DIR})

# A program that shows the launcher's task dialogs: its manifest asks for the common controls
# that have them.
function(qlm_windows_manifest target)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/framework/windows/common_controls.rc)
  set_property(SOURCE ${PROJECT_SOURCE_DIR}/src/framework/windows/common_controls.rc APPEND PROPERTY
               OBJECT_DEPENDS ${PROJECT_SOURCE_DIR}/src/framework/windows/common_controls.manifest)
endfunction()

function(qlm_windows_library name)
  cmake_parse_arguments(ARG "" "" "LIBS;DEPS" ${ARGN})
  add_library(${name} INTERFACE)
  target_include_directories(${name} SYSTEM INTERFACE ${QLM_WINDOWS_INCLUDE})
  foreach(lib ${ARG_LIBS})
    target_link_libraries(${name} INTERFACE ${QLM_WINDOWS_LIB}/lib${lib}.a)
  endforeach()
  target_link_libraries(${name} INTERFACE ${ARG_DEPS})
endfunction()

qlm_windows_library(qlm_win_headers)
add_library(nlohmann_json::nlohmann_json ALIAS qlm_win_headers)
qlm_windows_library(qlm_win_sodium LIBS sodium)
qlm_windows_library(qlm_win_openssl LIBS ssl crypto DEPS ws2_32 crypt32 bcrypt user32 advapi32)
qlm_windows_library(qlm_win_icu LIBS sicuuc sicudt DEPS advapi32)
qlm_windows_library(qlm_win_brotlidec LIBS brotlidec brotlicommon)
qlm_windows_library(qlm_win_qrcodegen LIBS qrcodegencpp)
# cpp-httplib as the header-only library it is upstream, with OpenSSL for the HTTPS fakes.
qlm_windows_library(qlm_win_httplib DEPS qlm_win_openssl ws2_32 mswsock)
target_compile_definitions(qlm_win_httplib INTERFACE CPPHTTPLIB_OPENSSL_SUPPORT)

# What each pkg-config module of the Linux build is on Windows (qlm_pkg_modules); libcurl is
# WinHTTP and libsecret the Credential Manager, both inside qlm_platform; the GTK window has none.
set(QLM_WINDOWS_FORM_libsodium qlm_win_sodium)
set(QLM_WINDOWS_FORM_openssl qlm_win_openssl)
set(QLM_WINDOWS_FORM_cpp-httplib qlm_win_httplib)
set(QLM_WINDOWS_FORM_libbrotlidec qlm_win_brotlidec)
set(QLM_WINDOWS_FORM_qrcodegencpp qlm_win_qrcodegen)
set(QLM_WINDOWS_FORM_icu-uc qlm_win_icu)
set(QLM_WINDOWS_FORM_icu-i18n qlm_win_icu)
