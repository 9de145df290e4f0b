#include "FileThroughHandle.h"

#include "FatalError.h"

#include <windows.h>
#include <cstdio>
#include <new>
#include <vector>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace engine {

// The file behind a context, and what the context does not record of it.
struct HandleFile {
    // FFmpeg looks for options in a context's opaque as in an object with
    // options (HLS asks its input for HTTP settings): none here.
    const AVClass* noOptions = nullptr;
    HANDLE handle = INVALID_HANDLE_VALUE;
    // Reads that fail are recorded under this name.
    std::string name;
    bool writing = false;
    // An existing file opened for writing keeps its bytes until the muxer
    // first writes or seeks, which empties it first: a job that fails before
    // it writes its header leaves the user's file as it was.
    bool emptyOnFirstUse = false;
    // A seek of the file being written failed. The muxer goes back to fill
    // in sizes and the index; a file it could not go back in is not written
    // right, whatever it wrote.
    bool seekFailed = false;
};

static HandleFile& FileOf(void* opaque)
{
    return *static_cast<HandleFile*>(opaque);
}

// Empties the file at its first use for writing; the file position stays.
static bool ReadyForWriting(HandleFile& file)
{
    if (!file.emptyOnFirstUse)
        return true;
    file.emptyOnFirstUse = false;
    LARGE_INTEGER zero = {}, position;
    return SetFilePointerEx(file.handle, zero, &position, FILE_CURRENT) &&
           SetFilePointerEx(file.handle, zero, nullptr, FILE_BEGIN) && SetEndOfFile(file.handle) &&
           SetFilePointerEx(file.handle, position, nullptr, FILE_BEGIN);
}

static int ReadFromHandle(void* opaque, uint8_t* buffer, int size)
{
    DWORD read = 0;
    HandleFile& file = FileOf(opaque);
    if (!ReadFile(file.handle, buffer, static_cast<DWORD>(size), &read, nullptr)) {
        RecordReadFailure(file.name);
        return AVERROR(EIO);
    }
    return read > 0 ? static_cast<int>(read) : AVERROR_EOF;
}

// FFmpeg 7 hands over the bytes to write as const, FFmpeg 5 does not: the
// callback takes them as the library declares them.
template <typename Byte>
static int WriteToHandle(void* opaque, Byte* buffer, int size)
{
    HandleFile& file = FileOf(opaque);
    if (!ReadyForWriting(file))
        return AVERROR(EIO);
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(file.handle, buffer, static_cast<DWORD>(size), &written, nullptr) || written == 0)
            return AVERROR(EIO);
        buffer += written;
        size -= static_cast<int>(written);
    }
    return 0;
}

static int64_t SeekHandle(void* opaque, int64_t offset, int whence)
{
    HandleFile& file = FileOf(opaque);
    LARGE_INTEGER value;
    if (!ReadyForWriting(file)) {
        file.seekFailed = true;
        return AVERROR(EIO);
    }
    if (whence & AVSEEK_SIZE)
        return GetFileSizeEx(file.handle, &value) ? value.QuadPart : AVERROR(EIO);
    DWORD method;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
        method = FILE_BEGIN;
        break;
    case SEEK_CUR:
        method = FILE_CURRENT;
        break;
    case SEEK_END:
        method = FILE_END;
        break;
    default:
        return AVERROR(EINVAL);
    }
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    if (!SetFilePointerEx(file.handle, distance, &value, method)) {
        file.seekFailed = file.writing;
        return AVERROR(EIO);
    }
    return value.QuadPart;
}

static HANDLE OpenWideHandle(const WCHAR* path, DWORD access, DWORD creation)
{
    return CreateFileW(path, access, FILE_SHARE_READ, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::basic_string<WCHAR> WideOf(const char* text, UINT codePage)
{
    int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (length <= 0)
        return std::basic_string<WCHAR>();
    std::vector<WCHAR> wide(length);
    MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text, -1, wide.data(), length);
    return std::basic_string<WCHAR>(wide.data());
}

// A path the ANSI code page cannot read back exactly is not opened.
static HANDLE OpenHandle(const char* ansiPath, DWORD access, DWORD creation)
{
    std::basic_string<WCHAR> widePath = WideOf(ansiPath, CP_ACP);
    if (widePath.empty())
        return INVALID_HANDLE_VALUE;
    return OpenWideHandle(widePath.c_str(), access, creation);
}

static AVIOContext* ContextOver(HANDLE handle, bool writing, const std::string& name)
{
    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;
    HandleFile* file = new (std::nothrow) HandleFile;
    uint8_t* buffer = static_cast<uint8_t*>(av_malloc(FILE_IO_BUFFER_SIZE));
    AVIOContext* context = nullptr;
    if (file && buffer) {
        file->handle = handle;
        file->name = name;
        file->writing = writing;
        file->emptyOnFirstUse = writing;
        if (writing)
            context = avio_alloc_context(buffer, FILE_IO_BUFFER_SIZE, 1, file, nullptr, WriteToHandle, SeekHandle);
        else
            context = avio_alloc_context(buffer, FILE_IO_BUFFER_SIZE, 0, file, ReadFromHandle, nullptr, SeekHandle);
    }
    if (!context) {
        delete file;
        av_free(buffer);
        CloseHandle(handle);
    }
    return context;
}

AVIOContext* OpenFileForReading(const char* ansiPath)
{
    return ContextOver(OpenHandle(ansiPath, GENERIC_READ, OPEN_EXISTING), false, ansiPath);
}

AVIOContext* OpenWideFileForReading(const WCHAR* path, const std::string& name)
{
    return ContextOver(OpenWideHandle(path, GENERIC_READ, OPEN_EXISTING), false, name);
}

AVIOContext* CreateFileForWriting(const char* ansiPath)
{
    HANDLE handle = OpenHandle(ansiPath, GENERIC_WRITE, OPEN_ALWAYS);
    // A 3GP file needs a file it can go back in: devices (NUL, COM1, AUX in
    // any folder and with any extension) and pipes are no such file.
    if (handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return nullptr;
    }
    return ContextOver(handle, true, ansiPath);
}

bool CloseFileThroughHandle(AVIOContext** context)
{
    AVIOContext* io = *context;
    if (!io)
        return true;
    if (io->write_flag)
        avio_flush(io);
    HandleFile* file = &FileOf(io->opaque);
    bool ok = io->error >= 0 && !file->seekFailed;
    // A network disk may report a failed write only when the data are
    // written back: the file counts as written once the system has put it
    // on its disk.
    if (file->writing && ok && !FlushFileBuffers(file->handle))
        ok = false;
    if (!CloseHandle(file->handle))
        ok = false;
    delete file;
    // The library may have replaced the buffer it was given.
    av_freep(&io->buffer);
    avio_context_free(context);
    return ok;
}

} // namespace engine
