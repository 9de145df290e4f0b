# velmora_package(<output> MEMBERS <packer arguments...> [DEPENDS files/targets...])
# Writes a setup package with tools/make-package.py; see the script for the
# member arguments (NAME=PATH, NAME/, --lib PATH, --needed-by MODULE).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
function(velmora_package output)
  cmake_parse_arguments(ARG "" "" "MEMBERS;DEPENDS" ${ARGN})
  add_custom_command(OUTPUT ${output}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/make-package.py ${output} ${ARG_MEMBERS}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/make-package.py ${ARG_DEPENDS}
    COMMENT "Packing ${output}"
    VERBATIM)
endfunction()
