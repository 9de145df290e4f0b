// Test helpers: real media files made with the ffmpeg command, probing with
// ffprobe, scratch folders, and Linux/Windows path conversion.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct CommandResult {
    int exitCode;
    std::string output; // standard output and standard error together
};

// Runs a Linux shell command and collects what it prints.
CommandResult RunCommand(const std::string& command);

// Quotes a string for the shell.
std::string ShellQuote(const std::string& s);

// A fresh, empty scratch folder under the build folder (Linux path).
std::string MakeScratchDir(const std::string& name);

// Every path below the folder (Linux path), "." first, one a line, sorted
// byte by byte; the subtree `except` (a path below the folder, starting with
// "./") is left out.
std::string FolderTree(const std::string& dir, const std::string& except = "");

// "/tmp/a b/c.avi" -> "Z:\tmp\a b\c.avi"
std::string ToWindowsPath(const std::string& linuxPath);

// A UTF-8 text (a path) in the system's ANSI code page, in which the converter
// hands paths to its engine; "" when the code page cannot hold it exactly.
std::string ToAnsiCodePage(const std::string& utf8);

// Runs "ffmpeg -y -v error <args> <output>"; returns true when the file was made.
bool MakeMedia(const std::string& args, const std::string& output);

// One stream of a probed file: ffprobe's key=value pairs ("codec_name", "width", ...).
using StreamInfo = std::map<std::string, std::string>;

struct ProbeResult {
    bool ok = false;
    std::map<std::string, std::string> format; // "format_name", "duration", ...
    std::vector<StreamInfo> streams;
};

ProbeResult Probe(const std::string& linuxPath);

// Count of packets of one stream ("v:0", "a:0"), or -1 when ffprobe fails.
int CountPackets(const std::string& linuxPath, const std::string& streamSpec);

// Count of pictures ffmpeg decodes from the first video stream, or -1 when
// ffprobe fails.
int CountDecodedPictures(const std::string& linuxPath);

// Mean difference (0 to 255) between the gray pictures two videos hold at a
// time (as stored, whatever their display matrix), both scaled to 176x144;
// -1 when either gives no picture there.
double PictureDifference(const std::string& linuxPathA, const std::string& linuxPathB, double seconds);

// How closely a file's pictures show those of a reference: the luma PSNR in dB
// (1000 for equal pictures) of each picture against the reference's picture
// of that time, scaled to the file's size, averaged over the file; -1 when
// ffmpeg cannot compare them. A picture of another scene gives about 10 dB.
double PictureSimilarity(const std::string& linuxPath, const std::string& reference, int width, int height);

// Numbered pictures, whose time shows in any conversion: picture n is flat,
// its top half of the luma 16 + 7 * (n mod 32), its bottom half of the luma
// 16 + 7 * (n div 32). The ffmpeg arguments of a lavfi source of them at a
// frame rate, the first numbered `first`.
std::string NumberedPicturesSource(int rate, int first = 0);

// The ffmpeg arguments of a lavfi source of a 1 kHz beep of 0.1 s at every
// whole second of its own clock, 44.1 kHz mono.
std::string BeepEverySecondSource();

struct NumberedPicture {
    double time; // seconds from the file's start, as the ffmpeg command counts
    int number;  // -1 when the picture shows no number
};

// Every picture that ffmpeg decodes from a file's first video stream, in order.
std::vector<NumberedPicture> ReadNumberedPictures(const std::string& linuxPath);

// The times (seconds from the file's start) at which a beep begins in its
// first sound stream, the sound placed by its time stamps.
std::vector<double> BeepTimes(const std::string& linuxPath);

// The start time of a file as ffprobe states it (0 when it states none).
double StartTime(const std::string& linuxPath);

std::string ReadFileBytes(const std::string& linuxPath);
void WriteFileBytes(const std::string& linuxPath, const std::string& bytes);

// An MPEG-4 AVI of 50 pictures at 25 fps without B-frames whose video chunk
// 44 holds only zeros: a damaged picture near the end. True when made.
bool MakeAviWithDamagedPicture(const std::string& path);

// Inputs that name other files: a clip of 3 s with sound, for a concat list
// to name; an HLS playlist play.m3u8 of three 3 s segments play0.ts to
// play2.ts, made in the folder (created when missing). True when made.
bool MakeListPart(const std::string& path);
bool MakeHlsPlaylist(const std::string& dir);

// A read-only FUSE filesystem, mounted on a scratch folder while the object
// lives, holding a copy of one file whose reads fail (EIO) once they reach
// past failFrom bytes, as a failing disk's do.
class FailingReadsFile {
public:
    FailingReadsFile(const std::string& source, long long failFrom, const std::string& name);
    ~FailingReadsFile();
    FailingReadsFile(const FailingReadsFile&) = delete;
    FailingReadsFile& operator=(const FailingReadsFile&) = delete;
    bool mounted() const { return mounted_; }
    const std::string& path() const { return path_; } // Linux path of the copy

private:
    std::string mountPoint_;
    std::string path_;
    bool mounted_ = false;
};

// A writable FUSE filesystem, mounted on a scratch folder while the object
// lives, that takes every write but fails to put a file on its disk (fsync
// fails with EIO), as a network disk reports a failed write-back. It lists
// a file dir()/unreadable.3gp whose entry cannot be read (EIO).
class FailingWritebackDisk {
public:
    explicit FailingWritebackDisk(const std::string& name);
    ~FailingWritebackDisk();
    FailingWritebackDisk(const FailingWritebackDisk&) = delete;
    FailingWritebackDisk& operator=(const FailingWritebackDisk&) = delete;
    bool mounted() const { return mounted_; }
    const std::string& dir() const { return mountPoint_; } // Linux path

private:
    std::string mountPoint_;
    bool mounted_ = false;
};

// Folder of the build (VELMORA_BUILD_DIR), of the installed-like output
// (VELMORA_APP_DIR) and of the sources (VELMORA_SOURCE_DIR), as Linux paths.
std::string BuildDir();
std::string AppDir();
std::string SourceDir();

} // namespace testsupport
