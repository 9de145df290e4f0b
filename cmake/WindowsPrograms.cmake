# Helpers for the Windows programs, in both flavours of the build: Winelib
# modules (wineg++, wrc), which run under Wine on Linux, and real PE programs
# (mingw-w64, windres), which run on Windows. The folders' CMakeLists describe
# their programs once with these; WIN32 tells the flavour.

# windows_resources(<target> <file.rc> [DEPENDS files...])
# Compiles a resource script and links the result into <target>.
function(windows_resources target rc)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  get_filename_component(name ${rc} NAME_WE)
  get_filename_component(rc_abs ${rc} ABSOLUTE)
  get_filename_component(rc_dir ${rc_abs} DIRECTORY)
  if(WIN32)
    set(res ${CMAKE_CURRENT_BINARY_DIR}/${target}_${name}_res.o)
    set(format -O coff)
  else()
    set(res ${CMAKE_CURRENT_BINARY_DIR}/${target}_${name}.res)
    set(format)
  endif()
  add_custom_command(OUTPUT ${res}
    COMMAND ${CMAKE_RC_COMPILER} -I${rc_dir} -I${CMAKE_CURRENT_BINARY_DIR}
            -I${CMAKE_SOURCE_DIR} ${format} -o ${res} ${rc_abs}
    DEPENDS ${rc_abs} ${ARG_DEPENDS}
    IMPLICIT_DEPENDS C ${rc_abs}
    COMMENT "Compiling resources ${name}.rc")
  add_custom_target(${target}_${name}_res DEPENDS ${res})
  add_dependencies(${target} ${target}_${name}_res)
  target_link_options(${target} PRIVATE ${res})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${res})
endfunction()

# windows_program(<target> GUI|CONSOLE [UNICODE] SOURCES ...)
# A Windows executable: wineg++ writes <target>.exe.so beside a shell wrapper;
# mingw-w64 writes the PE <target>.exe.
function(windows_program target)
  cmake_parse_arguments(ARG "GUI;CONSOLE;UNICODE" "" "SOURCES" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES SUFFIX ".exe")
  if(ARG_GUI)
    target_link_options(${target} PRIVATE -mwindows)
  else()
    target_link_options(${target} PRIVATE -mconsole)
  endif()
  if(ARG_UNICODE)
    target_compile_definitions(${target} PRIVATE UNICODE _UNICODE)
  endif()
  if(WIN32)
    # The C and C++ run-times (and winpthread) linked in: the program imports
    # only Windows system DLLs and FFmpeg's, whose import libraries are
    # linked by their full paths. Shipped without debugging information.
    target_link_options(${target} PRIVATE -static -s)
  else()
    # Look for shared libraries beside the module first (installed FFmpeg copies).
    set_target_properties(${target} PROPERTIES BUILD_RPATH "\$ORIGIN")
  endif()
endfunction()

# windows_deploy(<target> <folder> <windows-name>)
# Copies the program (the Winelib flavour's ELF module, or the PE file) into
# <folder> as <windows-name> after each build.
function(windows_deploy target folder winname)
  if(WIN32)
    set(program $<TARGET_FILE:${target}>)
  else()
    set(program $<TARGET_FILE:${target}>.so)
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CMAKE_COMMAND} -E copy ${program} ${folder}/${winname}
    VERBATIM)
endfunction()

# winelib_test(<name> <target> [WINDOWS] [RESOURCE_LOCK lock] [TIMEOUT s]
#              [ENVIRONMENT VAR=value...] [ARGS ...] [WINDOWS_ARGS ...])
# Registers a test that runs the program's module with wine64 in the build's
# prefix, against the programs of this build (VELMORA_APP_DIR, VELMORA_BUILD_DIR).
# WINDOWS registers it a second time as <name>_windows, against the PE programs
# of VELMORA_WINDOWS_BUILD, when that is given; WINDOWS_ARGS are added to that
# run's ARGS.
function(winelib_test name target)
  cmake_parse_arguments(ARG "WINDOWS" "TIMEOUT" "RESOURCE_LOCK;ENVIRONMENT;ARGS;WINDOWS_ARGS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  set(builds ${name} ${CMAKE_BINARY_DIR})
  if(ARG_WINDOWS AND VELMORA_WINDOWS_BUILD)
    list(APPEND builds ${name}_windows ${VELMORA_WINDOWS_BUILD})
  endif()
  while(builds)
    list(POP_FRONT builds test build)
    set(args ${ARG_ARGS})
    if(test STREQUAL "${name}_windows")
      list(APPEND args ${ARG_WINDOWS_ARGS})
    endif()
    add_test(NAME ${test} COMMAND ${WINE64} $<TARGET_FILE:${target}>.so ${args})
    set(environment WINEPREFIX=${VELMORA_WINEPREFIX} WINEDEBUG=-all VELMORA_APP_DIR=${build}/Velmora
      VELMORA_BUILD_DIR=${build} VELMORA_SOURCE_DIR=${CMAKE_SOURCE_DIR} ${ARG_ENVIRONMENT})
    set_tests_properties(${test} PROPERTIES
      TIMEOUT ${ARG_TIMEOUT} FIXTURES_REQUIRED wineprefix ENVIRONMENT "${environment}")
    if(ARG_RESOURCE_LOCK)
      set_tests_properties(${test} PROPERTIES RESOURCE_LOCK "${ARG_RESOURCE_LOCK}")
    endif()
  endwhile()
endfunction()

# windows_manifest(<target> <execution level> [COMMON_CONTROLS_6])
# Embeds an application manifest in the program (resource type RT_MANIFEST,
# id 1, which Windows reads when it starts the process): the rights the
# program asks for (asInvoker, requireAdministrator) and the Windows versions
# it was made for. COMMON_CONTROLS_6 names version 6 of the common controls as
# a dependency: Windows then takes COMCTL32.dll from its side-by-side store,
# never from the program's folder.
function(windows_manifest target level)
  cmake_parse_arguments(ARG "COMMON_CONTROLS_6" "" "" ${ARGN})
  set(MANIFEST_EXECUTION_LEVEL ${level})
  set(MANIFEST_DEPENDENCIES "")
  if(ARG_COMMON_CONTROLS_6)
    string(CONCAT MANIFEST_DEPENDENCIES
      "  <dependency>\n"
      "    <dependentAssembly>\n"
      "      <assemblyIdentity type=\"win32\" name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"\n"
      "                        processorArchitecture=\"*\" publicKeyToken=\"6595b64144ccf1df\" language=\"*\"/>\n"
      "    </dependentAssembly>\n"
      "  </dependency>\n")
  endif()
  set(manifest ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/application.manifest.in ${manifest} @ONLY)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_manifest.rc)
  file(CONFIGURE OUTPUT ${rc} CONTENT "1 24 \"${target}.manifest\"\n")
  windows_resources(${target} ${rc} DEPENDS ${manifest})
endfunction()

# windows_delay_load(<target> <variable> <library>)
# Sets <variable> to what <target> links in place of the system library
# <library>. The PE program loads that DLL when it first calls one of its
# functions rather than when it starts, so that it is looked for where the
# program has said by then: the variable names a delay-import library made
# from mingw-w64's import library, which must come before any other mention of
# <library> on the link line. The Winelib flavour imports it as usual.
function(windows_delay_load target variable library)
  if(NOT WIN32)
    set(${variable} ${library} PARENT_SCOPE)
    return()
  endif()
  find_library(VELMORA_IMPORT_${library} ${library})
  if(NOT VELMORA_IMPORT_${library})
    message(FATAL_ERROR "No import library for ${library}")
  endif()
  set(delay ${CMAKE_CURRENT_BINARY_DIR}/lib${library}_delay.a)
  add_custom_command(OUTPUT ${delay}
    COMMAND ${CMAKE_COMMAND} -DDLLTOOL=${CMAKE_DLLTOOL} -DNM=${CMAKE_NM}
            -DIMPORT_LIBRARY=${VELMORA_IMPORT_${library}} -DOUTPUT=${delay}
            -P ${CMAKE_SOURCE_DIR}/cmake/DelayImportLibrary.cmake
    DEPENDS ${VELMORA_IMPORT_${library}} ${CMAKE_SOURCE_DIR}/cmake/DelayImportLibrary.cmake
    COMMENT "Making the delay-import library of ${library}")
  add_custom_target(${target}_${library}_delay DEPENDS ${delay})
  add_dependencies(${target} ${target}_${library}_delay)
  set(${variable} ${delay} PARENT_SCOPE)
endfunction()
