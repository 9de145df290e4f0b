# Makes a delay-import library from a mingw-w64 import library: the program
# linked with it loads the DLL when it first calls one of its functions, not
# when it starts. Run with cmake -P; variables: DLLTOOL, NM, IMPORT_LIBRARY
# (libX.a), OUTPUT (the delay-import library to write).
execute_process(COMMAND ${DLLTOOL} --identify ${IMPORT_LIBRARY}
  OUTPUT_VARIABLE dll OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
if(failed OR NOT dll)
  message(FATAL_ERROR "No DLL name in ${IMPORT_LIBRARY}")
endif()
execute_process(COMMAND ${NM} -g --defined-only ${IMPORT_LIBRARY}
  OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "Cannot list the symbols of ${IMPORT_LIBRARY}")
endif()
# Each function of the DLL has an import address entry __imp_<name>.
string(REGEX MATCHALL "[^\n]* I __imp_[^\n]*" entries "${symbols}")
set(def "LIBRARY ${dll}\nEXPORTS\n")
foreach(entry ${entries})
  string(REGEX REPLACE ".* I __imp_" "" name "${entry}")
  string(APPEND def "  ${name}\n")
endforeach()
file(WRITE ${OUTPUT}.def "${def}")
execute_process(COMMAND ${DLLTOOL} --input-def ${OUTPUT}.def --dllname ${dll} --output-delaylib ${OUTPUT}
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "dlltool could not make ${OUTPUT}")
endif()
