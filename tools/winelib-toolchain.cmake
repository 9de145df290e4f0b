# Builds Windows programs as Winelib applications on Linux.
set(WINE_TOOLS_DIR /usr/lib/wine CACHE PATH "Folder holding wineg++, winegcc, wrc and wine64")
set(CMAKE_C_COMPILER ${WINE_TOOLS_DIR}/winegcc)
set(CMAKE_CXX_COMPILER ${WINE_TOOLS_DIR}/wineg++)
set(CMAKE_RC_COMPILER ${WINE_TOOLS_DIR}/wrc)
set(WINE64 ${WINE_TOOLS_DIR}/wine64 CACHE FILEPATH "Wine loader")
# winegcc does not report the Debian multiarch folder; CMake needs it to find
# packages such as GoogleTest.
execute_process(COMMAND gcc -print-multiarch OUTPUT_VARIABLE _multiarch OUTPUT_STRIP_TRAILING_WHITESPACE)
if(_multiarch)
  set(CMAKE_LIBRARY_ARCHITECTURE ${_multiarch})
endif()
