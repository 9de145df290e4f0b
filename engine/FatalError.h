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

// Failed reads of the job's input and of the files it names, recorded by
// the file's name (8-bit, system ANSI code page) when a read or an open
// fails; the first one recorded since ForgetReadFailures stays.
void ForgetReadFailures();
void RecordReadFailure(const std::string& name);
// The name of the first file that could not be read, "" when none.
const std::string& FirstReadFailure();
// From now on (until ForgetReadFailures) a recorded read failure is the
// cause that every fatal failure is told as: "Could not read '%s'".
void TellReadFailuresFirst();
// Reports the first recorded read failure as fatal.
[[noreturn]] void ReportReadFailure();

// Copies source into a destination of size bytes: at most size - 1 bytes and
// a terminating NUL. A size of 0 or less writes nothing.
void CopyBounded(char* destination, int size, const char* source);

} // namespace engine
