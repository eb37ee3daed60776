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

# A system library is searched beside the program first when it is not a KnownDLL, and so are
# the libraries the system's own import in turn (under Wine user32 and setupapi import
# version.dll): one planted in a Downloads folder beside launcher.exe would load with it, before
# main could limit the search. So every system library but KERNEL32, ntdll and msvcrt is linked
# through a delay-import library, made here from mingw-w64's own import library and found before
# it: each loads at its first call, after the program has limited the search to the system
# folder (platform::load_system_libraries_from_system_folder_only), and what it imports comes
# from there too. The few members of an import library that are code or data of their own (the
# IPv6 address constants of ws2_32, the shell's class ids) are copied into the delay library.
set(QLM_DELAY_IMPORT_DIR ${CMAKE_BINARY_DIR}/delay-import)
file(MAKE_DIRECTORY ${QLM_DELAY_IMPORT_DIR})
set(QLM_DELAY_LOADED
    winhttp:WINHTTP.dll crypt32:CRYPT32.dll bcrypt:bcrypt.dll user32:USER32.dll shell32:SHELL32.dll
    ole32:ole32.dll oleaut32:OLEAUT32.dll setupapi:SETUPAPI.dll advapi32:ADVAPI32.dll
    ws2_32:WS2_32.dll mswsock:MSWSOCK.dll secur32:Secur32.dll gdi32:GDI32.dll comctl32:COMCTL32.dll
    comdlg32:COMDLG32.dll shlwapi:SHLWAPI.dll userenv:USERENV.dll iphlpapi:IPHLPAPI.DLL
    version:VERSION.dll dwmapi:dwmapi.dll imm32:IMM32.dll winmm:WINMM.dll psapi:PSAPI.DLL
    rpcrt4:RPCRT4.dll)
set(QLM_DELAY_IMPORT_RECIPE 2)  # a change here makes every delay library again
foreach(system_library ${QLM_DELAY_LOADED})
  string(REPLACE ":" ";" parts ${system_library})
  list(GET parts 0 lib)
  list(GET parts 1 dll)
  set(import_lib /usr/${QLM_MINGW_HOST}/lib/lib${lib}.a)
  set(delay_lib ${QLM_DELAY_IMPORT_DIR}/lib${lib}.a)
  set(stamp ${QLM_DELAY_IMPORT_DIR}/${lib}.recipe)
  set(made "")
  if(EXISTS ${stamp})
    file(READ ${stamp} made)
  endif()
  if(NOT EXISTS ${delay_lib} OR ${import_lib} IS_NEWER_THAN ${delay_lib} OR NOT made STREQUAL QLM_DELAY_IMPORT_RECIPE)
    execute_process(COMMAND ${CMAKE_NM} -A --defined-only ${import_lib} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "\n" ";" lines "${symbols}")
    # Functions the library exports: "T NAME" with its "I __imp_NAME" pointer. Members with no
    # import pointer at all are the library's own code or data.
    set(imports "")
    set(import_members "")
    foreach(line ${lines})
      if(line MATCHES ":([^:]+):[0-9a-f]+ I __imp_([A-Za-z_][A-Za-z0-9_@]*)$")
        list(APPEND imports ${CMAKE_MATCH_2})
      endif()
      if(line MATCHES ":([^:]+):[0-9a-f]+ I ")
        list(APPEND import_members ${CMAKE_MATCH_1})
      endif()
    endforeach()
    set(def "LIBRARY ${dll}\nEXPORTS\n")
    set(own_members "")
    foreach(line ${lines})
      if(line MATCHES ":([^:]+):[0-9a-f]+ T ([A-Za-z_][A-Za-z0-9_@]*)$")
        set(member ${CMAKE_MATCH_1})
        set(name ${CMAKE_MATCH_2})
        list(FIND imports ${name} exported)
        if(NOT exported EQUAL -1)
          string(APPEND def "${name}\n")
        endif()
      endif()
      if(line MATCHES ":([^:]+):[0-9a-f]+ [TDRB] ")
        list(FIND import_members ${CMAKE_MATCH_1} is_import)
        if(is_import EQUAL -1)
          list(APPEND own_members ${CMAKE_MATCH_1})
        endif()
      endif()
    endforeach()
    list(REMOVE_DUPLICATES own_members)
    file(WRITE ${QLM_DELAY_IMPORT_DIR}/${lib}.def "${def}")
    file(REMOVE ${delay_lib})
    execute_process(COMMAND ${CMAKE_DLLTOOL} --input-def ${QLM_DELAY_IMPORT_DIR}/${lib}.def --dllname ${dll}
                            --output-delaylib ${delay_lib} COMMAND_ERROR_IS_FATAL ANY)
    if(own_members)
      set(members_dir ${QLM_DELAY_IMPORT_DIR}/${lib}-own)
      file(REMOVE_RECURSE ${members_dir})
      file(MAKE_DIRECTORY ${members_dir})
      execute_process(COMMAND ${CMAKE_AR} x ${import_lib} ${own_members} WORKING_DIRECTORY ${members_dir}
                      COMMAND_ERROR_IS_FATAL ANY)
      execute_process(COMMAND ${CMAKE_AR} rs ${delay_lib} ${own_members} WORKING_DIRECTORY ${members_dir}
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()
    file(WRITE ${stamp} "${QLM_DELAY_IMPORT_RECIPE}")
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
