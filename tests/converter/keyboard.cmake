# A keyboard user converting: keys typed on the display into the deployed
# Velmora.exe (the Winelib module and, in the _windows test, the PE program).
windows_program(converter_keyboard_tests CONSOLE SOURCES ${CMAKE_CURRENT_LIST_DIR}/converter_keyboard_tests.cpp)
target_include_directories(converter_keyboard_tests PRIVATE ${CMAKE_SOURCE_DIR}/converter)
target_compile_definitions(converter_keyboard_tests PRIVATE NOMINMAX)
target_link_libraries(converter_keyboard_tests PRIVATE testsupport)
add_dependencies(converter_keyboard_tests velmora)
# Typing needs the converter in front, which the dialog tests also claim.
winelib_test(converter_keyboard_tests converter_keyboard_tests WINDOWS TIMEOUT 900 RESOURCE_LOCK pointer)
