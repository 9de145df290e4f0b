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

# windows_manifest(<target> <execution level>)
# Embeds an application manifest in the program (resource type RT_MANIFEST,
# id 1, which Windows reads when it starts the process): the rights the
# program asks for (asInvoker, requireAdministrator) and the Windows versions
# it was made for.
function(windows_manifest target level)
  set(MANIFEST_EXECUTION_LEVEL ${level})
  set(manifest ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/application.manifest.in ${manifest} @ONLY)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_manifest.rc)
  file(CONFIGURE OUTPUT ${rc} CONTENT "1 24 \"${target}.manifest\"\n")
  windows_resources(${target} ${rc} DEPENDS ${manifest})
endfunction()
