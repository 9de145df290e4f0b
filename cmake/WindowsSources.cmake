# The source code of the FFmpeg DLLs, given out with setup.exe and written
# beside it: the four source trees as built, with Debian's patches, the build
# key and the build script (tools/windows-sources.sh). Made once per build of
# the DLLs: a new key is a new FFmpeg prefix, which makes it again.
set(VELMORA_WINDOWS_SOURCES ${CMAKE_BINARY_DIR}/velmora-windows-sources.tar.xz)
add_custom_command(OUTPUT ${VELMORA_WINDOWS_SOURCES}
  COMMAND ${CMAKE_SOURCE_DIR}/tools/windows-sources.sh ${VELMORA_FFMPEG_WINDOWS} ${VELMORA_WINDOWS_SOURCES}
  DEPENDS ${VELMORA_FFMPEG_WINDOWS}/build.key
          ${CMAKE_SOURCE_DIR}/tools/windows-sources.sh ${CMAKE_SOURCE_DIR}/tools/windows-sources-readme.txt
          ${CMAKE_SOURCE_DIR}/tools/ffmpeg-windows.sh ${CMAKE_SOURCE_DIR}/tools/cache-folder.sh
  COMMENT "Packing the sources of the FFmpeg DLLs into velmora-windows-sources.tar.xz"
  VERBATIM)
add_custom_target(windows_sources ALL DEPENDS ${VELMORA_WINDOWS_SOURCES})
