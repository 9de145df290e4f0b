#include "FileThroughHandle.h"

#include <windows.h>
#include <cstdio>
#include <vector>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace engine {

static HANDLE HandleOf(void* opaque)
{
    return static_cast<HANDLE>(opaque);
}

static int ReadFromHandle(void* opaque, uint8_t* buffer, int size)
{
    DWORD read = 0;
    if (!ReadFile(HandleOf(opaque), buffer, static_cast<DWORD>(size), &read, nullptr))
        return AVERROR(EIO);
    return read > 0 ? static_cast<int>(read) : AVERROR_EOF;
}

// FFmpeg 7 hands over the bytes to write as const, FFmpeg 5 does not: the
// callback takes them as the library declares them.
template <typename Byte>
static int WriteToHandle(void* opaque, Byte* buffer, int size)
{
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(HandleOf(opaque), buffer, static_cast<DWORD>(size), &written, nullptr) || written == 0)
            return AVERROR(EIO);
        buffer += written;
        size -= static_cast<int>(written);
    }
    return 0;
}

static int64_t SeekHandle(void* opaque, int64_t offset, int whence)
{
    HANDLE file = HandleOf(opaque);
    LARGE_INTEGER value;
    if (whence & AVSEEK_SIZE)
        return GetFileSizeEx(file, &value) ? value.QuadPart : AVERROR(EIO);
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
    if (!SetFilePointerEx(file, distance, &value, method))
        return AVERROR(EIO);
    return value.QuadPart;
}

// A path the ANSI code page cannot read back exactly is not opened.
static HANDLE OpenHandle(const char* ansiPath, DWORD access, DWORD creation)
{
    int length = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansiPath, -1, nullptr, 0);
    if (length <= 0)
        return INVALID_HANDLE_VALUE;
    std::vector<WCHAR> widePath(length);
    MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansiPath, -1, widePath.data(), length);
    return CreateFileW(widePath.data(), access, FILE_SHARE_READ, nullptr, creation, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

static AVIOContext* ContextOver(HANDLE file, bool writing)
{
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    uint8_t* buffer = static_cast<uint8_t*>(av_malloc(FILE_IO_BUFFER_SIZE));
    AVIOContext* context = nullptr;
    if (buffer && writing)
        context = avio_alloc_context(buffer, FILE_IO_BUFFER_SIZE, 1, file, nullptr, WriteToHandle, SeekHandle);
    else if (buffer)
        context = avio_alloc_context(buffer, FILE_IO_BUFFER_SIZE, 0, file, ReadFromHandle, nullptr, SeekHandle);
    if (!context) {
        av_free(buffer);
        CloseHandle(file);
    }
    return context;
}

AVIOContext* OpenFileForReading(const char* ansiPath)
{
    return ContextOver(OpenHandle(ansiPath, GENERIC_READ, OPEN_EXISTING), false);
}

AVIOContext* CreateFileForWriting(const char* ansiPath)
{
    return ContextOver(OpenHandle(ansiPath, GENERIC_WRITE, CREATE_ALWAYS), true);
}

bool CloseFileThroughHandle(AVIOContext** context)
{
    AVIOContext* io = *context;
    if (!io)
        return true;
    if (io->write_flag)
        avio_flush(io);
    bool ok = io->error >= 0;
    if (!CloseHandle(HandleOf(io->opaque)))
        ok = false;
    // The library may have replaced the buffer it was given.
    av_freep(&io->buffer);
    avio_context_free(context);
    return ok;
}

} // namespace engine
