// Failures the user must see, and the bounded string copy.
#pragma once
#include <string>

namespace engine {

// Shows the text (8-bit, system ANSI code page) in a stop-icon message box on
// the calling thread, then ends the process with exit code 1. Nothing is
// closed first. Never returns.
[[noreturn]] void ReportFatalError(std::string text);

// A fatal text that names a file: the format with its one "%s" replaced by
// the path.
std::string TextWithPath(const char* format, const char* path);

// Copies source into a destination of size bytes: at most size - 1 bytes and
// a terminating NUL. A size of 0 or less writes nothing.
void CopyBounded(char* destination, int size, const char* source);

} // namespace engine
