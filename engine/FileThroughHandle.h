// FFmpeg byte I/O over a Win32 file handle. The engine opens its files with
// CreateFileW and reads and writes them with ReadFile and WriteFile, so it sees
// exactly the file every Windows program sees: the same path rules, the same
// sharing and locking, and write errors as WriteFile reports them.
#pragma once
#include <windows.h>
#include <string>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/mem.h>
}

namespace engine {

// The buffer between FFmpeg and the file: ReadFile fills it whole, so a
// sequential read takes one call per 64 KiB. Writes reach the file when the
// muxer flushes, after every packet, in pieces of at most this size.
enum { FILE_IO_BUFFER_SIZE = 65536 };

// Text in a code page as UTF-16; empty when it is not valid there.
std::basic_string<WCHAR> WideOf(const char* text, UINT codePage);

// Opens an existing file (8-bit path, system ANSI code page) for reading,
// shared with other readers only. nullptr when it cannot be opened.
AVIOContext* OpenFileForReading(const char* ansiPath);

// The same for a UTF-16 path; a failed read of it is recorded under name
// (8-bit, system ANSI code page, for messages; see RecordReadFailure).
AVIOContext* OpenWideFileForReading(const WCHAR* path, const std::string& name);

// Opens a disk file for writing, created when missing; others may only read
// it meanwhile. An existing file keeps its bytes until the first write or
// seek, which empties it. nullptr when it cannot be created or opened, or
// is no disk file (a device or a pipe).
AVIOContext* CreateFileForWriting(const char* ansiPath);

// Writes what is still buffered, has the system put a written file on its
// disk (FlushFileBuffers), closes the handle and releases the context. False
// when reading or writing the file, a seek while writing it, putting it on
// the disk or closing it failed.
bool CloseFileThroughHandle(AVIOContext** context);

} // namespace engine
