# The setup package: every installed file, packed into the setup program's
# resource "INSTALL" 188. Included by this folder's CMakeLists after the setup
# target exists.
include(${CMAKE_SOURCE_DIR}/cmake/SetupPackage.cmake)

# FFmpeg's libraries in install order, then their licence texts. The PE
# flavour packs its DLLs as they lie beside the converter, and the licence
# texts of FFmpeg and of the libraries linked into its DLLs, taken from their
# source packages by tools/ffmpeg-windows.sh. The Winelib flavour packs the
# shared libraries as the build found them, those the converter loads, each
# named by its soname, and Debian's copyright file of those libraries.
set(SETUP_CONVERTER ${VELMORA_APP_DIR}/Velmora.exe)
set(SETUP_PACKAGE_LIBS)
if(WIN32)
  foreach(file ${FFMPEG_DLLS} ${FFMPEG_LICENSES})
    get_filename_component(name ${file} NAME)
    list(APPEND SETUP_PACKAGE_LIBS ${name}=${file})
  endforeach()
else()
  list(APPEND SETUP_PACKAGE_LIBS --needed-by ${SETUP_CONVERTER})
  foreach(lib ${FFMPEG_INSTALL_ORDER})
    set(found)
    foreach(path ${FFMPEG_LINK_LIBRARIES})
      if(path MATCHES "/lib${lib}\\.so$")
        set(found ${path})
      endif()
    endforeach()
    if(NOT found)
      message(FATAL_ERROR "FFmpeg library ${lib} not found among: ${FFMPEG_LINK_LIBRARIES}")
    endif()
    list(APPEND SETUP_PACKAGE_LIBS --lib ${found})
  endforeach()
  # The five libraries come from Debian's ffmpeg source package, whose
  # copyright file each of their binary packages carries: the last one found
  # names it.
  get_filename_component(library ${found} REALPATH)
  execute_process(COMMAND dpkg-query -S ${library}
    OUTPUT_VARIABLE owner RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REGEX REPLACE ":.*" "" owner "${owner}")
  set(copyright /usr/share/doc/${owner}/copyright)
  if(failed OR NOT EXISTS ${copyright})
    message(FATAL_ERROR "No Debian copyright file found for ${library}")
  endif()
  list(APPEND SETUP_PACKAGE_LIBS ffmpeg-copyright.txt=${copyright})
endif()

# The converter as it is laid out in the build output, beside its files.
if(NOT TARGET velmora OR NOT TARGET velmora_data)
  message(FATAL_ERROR "The setup package needs the converter (velmora) and its files (velmora_data)")
endif()
set(SETUP_PACKAGE ${CMAKE_CURRENT_BINARY_DIR}/install.pkg)
velmora_package(${SETUP_PACKAGE}
  MEMBERS velmora.chm=${VELMORA_APP_DIR}/velmora.chm
          Velmora.exe=${SETUP_CONVERTER}
          app.dat=${VELMORA_APP_DIR}/app.dat
          ${SETUP_PACKAGE_LIBS}
  DEPENDS velmora $<TARGET_FILE:velmora>
          velmora_data ${VELMORA_APP_DIR}/velmora.chm ${VELMORA_APP_DIR}/app.dat)
windows_resources(setup package.rc DEPENDS ${SETUP_PACKAGE})
