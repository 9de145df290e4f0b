#include "NamedFiles.h"

#include "FatalError.h"
#include "FileThroughHandle.h"

#include <windows.h>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/avstring.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

namespace engine {

using WideString = std::basic_string<WCHAR>;

namespace {

// Where the input lies, as FFmpeg sees it and as Windows does.
struct InputFolder {
    std::string ffmpeg;  // FFmpeg's form, ending in its separator
    WideString windows;  // ending in a backslash
    bool namesResolve = false;
};
InputFolder inputFolder;
// The input being opened and read, and its path for messages.
const AVFormatContext* inputBeingRead = nullptr;
std::string inputName;

// Characters the code page lacks become its default character: for
// messages, or exact for UTF-8.
std::string BytesOf(const WCHAR* text, UINT codePage)
{
    int length = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return std::string();
    std::vector<char> bytes(length);
    WideCharToMultiByte(codePage, 0, text, -1, bytes.data(), length, nullptr, nullptr);
    return std::string(bytes.data());
}

WideString FullPathOf(const WCHAR* path)
{
    DWORD length = GetFullPathNameW(path, 0, nullptr, nullptr);
    if (length == 0)
        return WideString();
    std::vector<WCHAR> full(length + 1);
    DWORD written = GetFullPathNameW(path, length + 1, full.data(), nullptr);
    return written > 0 && written <= length ? WideString(full.data()) : WideString();
}

#ifdef __WINE__
// Under Wine, FFmpeg is a Linux library: its own file reading takes Linux
// paths, with "/" between names.
const char ffmpegSeparator = '/';

std::string FfmpegPathOf(const WCHAR* fullPath)
{
    char* linuxPath = wine_get_unix_file_name(fullPath);
    std::string path = linuxPath ? linuxPath : "";
    HeapFree(GetProcessHeap(), 0, linuxPath);
    return path;
}

// A named file outside the input's folder: an absolute Linux path.
WideString WindowsPathOf(const std::string& ffmpegPath)
{
    if (ffmpegPath.empty() || ffmpegPath[0] != '/')
        return WideString();
    WCHAR* dosPath = wine_get_dos_file_name(ffmpegPath.c_str());
    WideString path = dosPath ? WideString(dosPath) : WideString();
    HeapFree(GetProcessHeap(), 0, dosPath);
    return path;
}
#else
// On Windows, FFmpeg's own file reading takes Windows paths in UTF-8.
const char ffmpegSeparator = '\\';

std::string FfmpegPathOf(const WCHAR* fullPath)
{
    return BytesOf(fullPath, CP_UTF8);
}

// A named file outside the input's folder: an absolute Windows path, on a
// drive (C:\...) or a share (\\server\share\...).
WideString WindowsPathOf(const std::string& ffmpegPath)
{
    auto separator = [](char c) { return c == '\\' || c == '/'; };
    const char* p = ffmpegPath.c_str();
    bool onDrive = ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':' && separator(p[2]);
    bool onShare = separator(p[0]) && separator(p[1]);
    return onDrive || onShare ? WideOf(p, CP_UTF8) : WideString();
}
#endif

// The Windows path of a URL that a demuxer asks for, "" when it names no
// local file that can be read.
WideString LocalPathOf(const char* url)
{
    if (!inputFolder.namesResolve)
        return WideString();
    // FFmpeg's own file reading takes "file:" before a path alike.
    av_strstart(url, "file:", &url);
    WideString path;
    const std::string& folder = inputFolder.ffmpeg;
    if (strncmp(url, folder.c_str(), folder.size()) == 0) {
        WideString rest = WideOf(url + folder.size(), CP_UTF8);
        if (rest.empty())
            return WideString();
        path = inputFolder.windows + rest;
    } else {
        path = WindowsPathOf(url);
    }
    for (WCHAR& c : path)
        if (c == '/')
            c = '\\';
    return path.empty() ? WideString() : FullPathOf(path.c_str());
}

// A name for the message: the Windows path, or the URL as it was given.
std::string NameOf(const char* url, const WideString& path)
{
    if (!path.empty())
        return BytesOf(path.c_str(), CP_ACP);
    WideString wide = WideOf(url, CP_UTF8);
    return wide.empty() ? std::string(url) : BytesOf(wide.c_str(), CP_ACP);
}

// The MLV demuxer looks for further parts of a recording (name.M00,
// name.M01, ...) until one is missing: that one ends the list of parts.
bool NamesOptionalFiles(const AVFormatContext* s)
{
    return s && s->iformat && strcmp(s->iformat->name, "mlv") == 0;
}

int OpenNamedFile(AVFormatContext* s, AVIOContext** pb, const char* url, int flags, AVDictionary** /*options*/)
{
    *pb = nullptr;
    if (flags & AVIO_FLAG_WRITE)
        return AVERROR(EPERM);
    WideString path = LocalPathOf(url);
    std::string name = NameOf(url, path);
    if (path.empty()) {
        RecordReadFailure(name);
        return AVERROR(EPERM);
    }
    *pb = OpenWideFileForReading(path.c_str(), name);
    if (*pb)
        return 0;
    DWORD error = GetLastError();
    bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    if (!(missing && NamesOptionalFiles(s)))
        RecordReadFailure(name);
    return missing ? AVERROR(ENOENT) : AVERROR(EIO);
}

int CloseNamedFile(AVFormatContext* /*s*/, AVIOContext* pb)
{
    return CloseFileThroughHandle(&pb) ? 0 : AVERROR(EIO);
}

// The HLS demuxer passes over a segment that it does not even ask io_open
// for (a URL of a protocol this FFmpeg lacks, a drive path that FFmpeg
// under Wine takes for one, a kind of file it does not read) with this
// warning and nothing else to show for it: the playlist was not read whole.
void NoteSkippedSegments(void* object, int level, const char* format, va_list arguments)
{
    if (object && object == inputBeingRead && level <= AV_LOG_WARNING && format &&
        strncmp(format, "Failed to open segment", 22) == 0)
        RecordReadFailure(inputName);
    av_log_default_callback(object, level, format, arguments);
}

// Every demuxer but those whose named files are read neither through
// io_open nor safely by FFmpeg itself (see the header).
const char* UsableDemuxers()
{
    static std::string names;
    if (names.empty()) {
        void* iterator = nullptr;
        while (const AVInputFormat* format = av_demuxer_iterate(&iterator)) {
            if (strcmp(format->name, "dash") == 0 || strcmp(format->name, "imf") == 0)
                continue;
            if (!names.empty())
                names += ',';
            names += format->name;
        }
    }
    return names.c_str();
}

} // namespace

std::string PrepareNamedFileReading(AVFormatContext* context, const char* ansiPath)
{
    inputBeingRead = context;
    inputName = ansiPath;
    av_log_set_callback(NoteSkippedSegments);
    inputFolder = InputFolder();
    WideString wide = WideOf(ansiPath, CP_ACP);
    WideString full = wide.empty() ? WideString() : FullPathOf(wide.c_str());
    std::string url = full.empty() ? std::string() : FfmpegPathOf(full.c_str());
    size_t ffmpegEnd = url.rfind(ffmpegSeparator);
    size_t windowsEnd = full.rfind('\\');
    if (ffmpegEnd != std::string::npos && windowsEnd != WideString::npos) {
        inputFolder.ffmpeg = url.substr(0, ffmpegEnd + 1);
        inputFolder.windows = full.substr(0, windowsEnd + 1);
        // FFmpeg resolves a name against the part of the URL before a "#"
        // or "?": against another folder.
        inputFolder.namesResolve = inputFolder.ffmpeg.find_first_of("#?") == std::string::npos;
    }
    if (url.empty())
        url = ansiPath;

    context->io_open = OpenNamedFile;
    context->io_close2 = CloseNamedFile;
    av_freep(&context->protocol_whitelist);
    context->protocol_whitelist = av_strdup(inputFolder.namesResolve ? "file" : "none");
    av_freep(&context->format_whitelist);
    context->format_whitelist = av_strdup(UsableDemuxers());
    return url;
}

bool IsListPartFailure(const AVFormatContext* input, int readResult)
{
    if (!input || !input->iformat || strcmp(input->iformat->name, "concat") != 0)
        return false;
    return readResult == AVERROR(EIO) || readResult == AVERROR(ENOENT) || readResult == AVERROR(EACCES) ||
           readResult == AVERROR(EPERM);
}

} // namespace engine
