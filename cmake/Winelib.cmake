# Helpers for Winelib programs: resources compiled with wrc, and the ELF module
# copied under its Windows name into an output folder, where wine64 runs it.

# winelib_resources(<target> <file.rc> [DEPENDS files...])
# Compiles a resource script and links the result into <target>.
function(winelib_resources target rc)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  get_filename_component(name ${rc} NAME_WE)
  get_filename_component(rc_abs ${rc} ABSOLUTE)
  get_filename_component(rc_dir ${rc_abs} DIRECTORY)
  set(res ${CMAKE_CURRENT_BINARY_DIR}/${target}_${name}.res)
  add_custom_command(OUTPUT ${res}
    COMMAND ${CMAKE_RC_COMPILER} -I${rc_dir} -I${CMAKE_CURRENT_BINARY_DIR}
            -I${CMAKE_SOURCE_DIR} -o ${res} ${rc_abs}
    DEPENDS ${rc_abs} ${ARG_DEPENDS}
    IMPLICIT_DEPENDS C ${rc_abs}
    COMMENT "Compiling resources ${name}.rc")
  add_custom_target(${target}_${name}_res DEPENDS ${res})
  add_dependencies(${target} ${target}_${name}_res)
  target_link_options(${target} PRIVATE ${res})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${res})
endfunction()

# winelib_program(<target> GUI|CONSOLE [UNICODE] SOURCES ...)
# A Winelib executable; wineg++ writes <target>.exe.so beside a shell wrapper.
function(winelib_program target)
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
  # Look for shared libraries beside the module first (installed FFmpeg copies).
  set_target_properties(${target} PROPERTIES BUILD_RPATH "\$ORIGIN")
endfunction()

# winelib_deploy(<target> <folder> <windows-name>)
# Copies the program's ELF module into <folder> as <windows-name> after each build.
function(winelib_deploy target folder winname)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}>.so ${folder}/${winname}
    VERBATIM)
endfunction()

# winelib_test(<name> <target> [RESOURCE_LOCK lock] [TIMEOUT s] [ARGS ...])
# Registers a test that runs the program's module with wine64 in the build's prefix.
function(winelib_test name target)
  cmake_parse_arguments(ARG "" "TIMEOUT" "RESOURCE_LOCK;ARGS" ${ARGN})
  add_test(NAME ${name} COMMAND ${WINE64} $<TARGET_FILE:${target}>.so ${ARG_ARGS})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${ARG_TIMEOUT}
    FIXTURES_REQUIRED wineprefix
    ENVIRONMENT "WINEPREFIX=${VELMORA_WINEPREFIX};WINEDEBUG=-all;VELMORA_APP_DIR=${VELMORA_APP_DIR};VELMORA_BUILD_DIR=${CMAKE_BINARY_DIR};VELMORA_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  if(ARG_RESOURCE_LOCK)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${ARG_RESOURCE_LOCK}")
  endif()
endfunction()
