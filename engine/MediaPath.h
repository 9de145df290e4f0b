// The name under which FFmpeg opens a file given by an 8-bit path in the
// system's ANSI code page.
#pragma once
#include <string>

namespace engine {

// "pipe:" and names FFmpeg gives a meaning of its own stay as they are.
// Elsewhere the path becomes the library's own file name: UTF-8 on Windows,
// the host file name when the program runs on Wine.
std::string MediaPath(const char* ansiPath);

} // namespace engine
