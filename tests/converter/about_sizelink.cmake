# Tests of the proportional size link and of the About dialog with its e-mail
# link, driving the deployed Velmora.exe under Xvfb (the Winelib module and,
# in the _windows tests, the PE program).

# Stand-in for the mail program and browser: the tests register it as the
# shell's handler of the link's targets. Copied under a Windows name so that
# the shell can start it.
windows_program(link_recorder GUI UNICODE SOURCES ${CMAKE_CURRENT_LIST_DIR}/link_recorder.cpp)
target_link_libraries(link_recorder PRIVATE -lshell32)
windows_deploy(link_recorder ${CMAKE_CURRENT_BINARY_DIR}/recorder linkrecorder.exe)

foreach(gui converter_sizelink_tests converter_about_tests)
  windows_program(${gui} CONSOLE SOURCES ${CMAKE_CURRENT_LIST_DIR}/${gui}.cpp)
  target_include_directories(${gui} PRIVATE ${CMAKE_SOURCE_DIR}/converter)
  target_compile_definitions(${gui} PRIVATE NOMINMAX)
  target_link_libraries(${gui} PRIVATE testsupport)
  add_dependencies(${gui} velmora)
endforeach()
# Typing needs the keyboard focus, which the dialog tests also claim.
winelib_test(converter_sizelink_tests converter_sizelink_tests WINDOWS RESOURCE_LOCK pointer)

target_compile_definitions(converter_about_tests PRIVATE
  LINK_RECORDER_PATH="${CMAKE_CURRENT_BINARY_DIR}/recorder/linkrecorder.exe")
add_dependencies(converter_about_tests link_recorder)
# The hover and click checks move the display's one mouse pointer.
winelib_test(converter_about_tests converter_about_tests WINDOWS RESOURCE_LOCK pointer)
