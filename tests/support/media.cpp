/*
 * Test fixtures built from shell tools. Each operation runs a command through RunCommand, with
 * paths passed through ShellQuote, inside a scratch folder below the build folder taken from the
 * environment. Media are made and examined with ffmpeg and ffprobe. The numbered-picture and beep
 * sources encode a frame number and a time that ReadNumberedPictures and BeepTimes later decode,
 * and ZeroAviVideoChunk damages one AVI picture in place. FailingReadsFile and
 * FailingWritebackDisk mount Python FUSE filesystems on scratch folders in their constructors and
 * unmount them lazily in their destructors.
 */
#include "media.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <windows.h>

namespace testsupport {

CommandResult RunCommand(const std::string& command)
{
    CommandResult result{-1, {}};
    // stderr is merged into the output, so the tools' error messages reach the test; it also means
    // any output parsed below includes whatever the tool wrote to stderr.
    std::string full = command + " 2>&1";
    FILE* pipe = popen(full.c_str(), "r");
    // exitCode stays -1 when the shell cannot be started.
    if (!pipe)
        return result;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, n);
    int status = pclose(pipe);
    // pclose returns a wait status. Low 7 bits of zero mean a normal exit, whose code sits in bits
    // 8-15; for example, status 0x0100 gives 1, while a death by signal gives -1.
    result.exitCode = (status >= 0 && (status & 0x7f) == 0) ? ((status >> 8) & 0xff) : -1;
    return result;
}

std::string ShellQuote(const std::string& s)
{
    // Single quotes make the shell take every character literally. An embedded quote is closed,
    // escaped and reopened, so it's becomes 'it'\''s'.
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

static std::string EnvOr(const char* name, const char* fallback)
{
    const char* v = getenv(name);
    // An unset or empty variable gives the fallback.
    return v && *v ? v : fallback;
}

// Each folder comes from its environment variable, with a path relative to the current folder as
// fallback.
std::string BuildDir() { return EnvOr("VELMORA_BUILD_DIR", "."); }
std::string AppDir() { return EnvOr("VELMORA_APP_DIR", "./Velmora"); }
std::string SourceDir() { return EnvOr("VELMORA_SOURCE_DIR", ".."); }

std::string MakeScratchDir(const std::string& name)
{
    std::string dir = BuildDir() + "/scratch/" + name;
    // Deleting and recreating the folder makes every call start from an empty folder.
    RunCommand("rm -rf " + ShellQuote(dir) + " && mkdir -p " + ShellQuote(dir));
    return dir;
}

std::string FolderTree(const std::string& dir, const std::string& except)
{
    // find's -prune skips the excepted path and everything below it. The path must be written as
    // find prints it, starting with ./.
    std::string prune = except.empty() ? "" : "-path " + ShellQuote(except) + " -prune -o ";
    // The C locale makes sort use byte order, so listings compare equal across environments.
    return RunCommand("cd " + ShellQuote(dir) + " && find . " + prune + "-print | LC_ALL=C sort").output;
}

std::string ToWindowsPath(const std::string& linuxPath)
{
    std::string p = linuxPath;
    // Relative paths are first resolved against the current folder.
    if (!p.empty() && p[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd))
            p = std::string(cwd) + "/" + p;
    }
    // Wine's Z: drive maps the Linux root, so /tmp/a.avi becomes Z:\tmp\a.avi.
    std::string w = "Z:";
    for (char c : p)
        w += (c == '/') ? '\\' : c;
    return w;
}

std::string ToAnsiCodePage(const std::string& utf8)
{
    WCHAR wide[1024];
    // n counts the terminator. Input longer than 1023 characters makes this return 0, and the
    // result is then empty.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide, 1024);
    char bytes[2048];
    BOOL lossy = FALSE;
    // Without best fit: a letter the code page lacks is lost, not replaced by
    // a look-alike.
    int m = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, n, bytes, sizeof bytes, nullptr, &lossy);
    // A character the code page lacks sets lossy, and the result is then "", so the caller can
    // tell the text cannot be held.
    return (m > 0 && !lossy) ? std::string(bytes) : std::string();
}

bool MakeMedia(const std::string& args, const std::string& output)
{
    // -y overwrites the output, and -nostdin keeps ffmpeg from reading the test's input. args
    // holds the inputs and options that come before the quoted output.
    CommandResult r = RunCommand("ffmpeg -nostdin -y -v error " + args + " " + ShellQuote(output));
    return r.exitCode == 0;
}

static void ParseFlat(const std::string& text, ProbeResult& result)
{
    // Lines like: streams.stream.0.codec_name="h263"  or  format.duration="2.0"
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = line.substr(0, eq);
        std::string value = line.substr(eq + 1);
        // Only values wrapped in quotes are unquoted; bare numbers stay as written.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (key.rfind("format.", 0) == 0) {
            // 7 is the length of "format.", so format.duration is stored under duration.
            result.format[key.substr(7)] = value;
        } else if (key.rfind("streams.stream.", 0) == 0) {
            // 15 is the length of "streams.stream."; for example, streams.stream.1.codec_type
            // gives index 1 and key codec_type.
            std::string rest = key.substr(15);
            size_t dot = rest.find('.');
            if (dot == std::string::npos)
                continue;
            size_t index = std::stoul(rest.substr(0, dot));
            // The list grows to the highest index seen, so indexes may arrive in any order; gaps
            // stay as empty maps.
            if (result.streams.size() <= index)
                result.streams.resize(index + 1);
            result.streams[index][rest.substr(dot + 1)] = value;
        }
    }
}

ProbeResult Probe(const std::string& linuxPath)
{
    ProbeResult result;
    CommandResult r = RunCommand("ffprobe -v error -show_format -show_streams -of flat " + ShellQuote(linuxPath));
    // ok stays false and both tables stay empty when ffprobe fails.
    if (r.exitCode != 0)
        return result;
    result.ok = true;
    ParseFlat(r.output, result);
    return result;
}

int CountPackets(const std::string& linuxPath, const std::string& streamSpec)
{
    // -count_packets reads the whole stream; csv=p=0 prints the bare count.
    CommandResult r = RunCommand("ffprobe -v error -select_streams " + streamSpec +
                                 " -count_packets -show_entries stream=nb_read_packets -of csv=p=0 " +
                                 ShellQuote(linuxPath));
    // -1 marks a failed probe, distinct from a count of 0.
    if (r.exitCode != 0)
        return -1;
    return atoi(r.output.c_str());
}

int CountDecodedPictures(const std::string& linuxPath)
{
    // Unlike packet counting, -count_frames decodes every picture of the first video stream.
    CommandResult r = RunCommand("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                                 "stream=nb_read_frames -of csv=p=0 " + ShellQuote(linuxPath));
    if (r.exitCode != 0)
        return -1;
    return atoi(r.output.c_str());
}

// The gray picture a video shows at a time, 176x144, one byte a pixel.
static std::string GrayPicture(const std::string& linuxPath, double seconds)
{
    // -v quiet matters because RunCommand merges stderr into the output, and any message would
    // corrupt the raw picture bytes written to stdout. -ss before -i seeks in the input.
    CommandResult r = RunCommand("ffmpeg -nostdin -v quiet -noautorotate -ss " + std::to_string(seconds) + " -i " +
                                 ShellQuote(linuxPath) + " -frames:v 1 -s 176x144 -pix_fmt gray -f rawvideo -");
    return r.exitCode == 0 ? r.output : std::string();
}

double PictureDifference(const std::string& linuxPathA, const std::string& linuxPathB, double seconds)
{
    std::string a = GrayPicture(linuxPathA, seconds);
    std::string b = GrayPicture(linuxPathB, seconds);
    // Each picture must be exactly 176*144 = 25344 bytes; otherwise the result is -1.
    if (a.size() != 176 * 144 || b.size() != a.size())
        return -1;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += abs(static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]));
    // Mean absolute difference per pixel, from 0 for identical pictures up to 255.
    return sum / a.size();
}

double PictureSimilarity(const std::string& linuxPath, const std::string& reference, int width, int height)
{
    std::string scale = "scale=" + std::to_string(width) + ":" + std::to_string(height);
    // The reference is scaled to the given size before psnr compares it with the first input. grep
    // keeps only the PSNR line, and its status makes exitCode nonzero when no such line was
    // printed.
    CommandResult r = RunCommand("ffmpeg -nostdin -v info -i " + ShellQuote(linuxPath) + " -i " +
                                 ShellQuote(reference) + " -lavfi '[1:v]" + scale +
                                 "[ref];[0:v][ref]psnr' -f null - 2>&1 | grep -o 'PSNR y:[0-9.a-z]*'");
    size_t at = r.output.find("y:");
    if (r.exitCode != 0 || at == std::string::npos)
        return -1;
    std::string value = r.output.substr(at + 2);
    // Identical pictures report inf, which is mapped to 1000 so callers always get a number;
    // otherwise the result is the luma PSNR in dB.
    return value.rfind("inf", 0) == 0 ? 1000 : atof(value.c_str());
}

std::string NumberedPicturesSource(int rate, int first)
{
    // N is the filter's frame number, shifted by first so one part can continue another's count.
    std::string n = "(N+" + std::to_string(first) + ")";
    // The top half's luma is 16+7*(number mod 32) and the bottom half's is 16+7*floor(number/32)
    // mod 32. For example, number 70 gives a top of 58 and a bottom of 30. Chroma 128 keeps the
    // picture gray.
    return "-f lavfi -i \"color=c=gray:s=176x144:r=" + std::to_string(rate) +
           ",geq=lum='if(lt(Y\\,H/2)\\,16+7*mod(" + n + "\\,32)\\,16+7*mod(floor(" + n +
           "/32)\\,32))':cb=128:cr=128\"";
}

std::string BeepEverySecondSource()
{
    // A 1 kHz tone at half amplitude sounds for the first 0.1 s of every second, with silence
    // otherwise, at 44100 Hz.
    return "-f lavfi -i \"aevalsrc=exprs='0.5*sin(2*PI*1000*t)*lt(mod(t\\,1)\\,0.1)':s=44100\"";
}

std::vector<NumberedPicture> ReadNumberedPictures(const std::string& linuxPath)
{
    std::vector<NumberedPicture> pictures;
    CommandResult times = RunCommand("ffprobe -v error -select_streams v:0 -show_entries "
                                     "frame=best_effort_timestamp_time -of default=nw=1:nk=1 " +
                                     ShellQuote(linuxPath));
    std::string raw = linuxPath + ".numbers.yuv";
    CommandResult decode = RunCommand("ffmpeg -nostdin -y -v error -i " + ShellQuote(linuxPath) +
                                      " -map 0:v:0 -vsync 0 -s 176x144 -pix_fmt yuv420p -f rawvideo " +
                                      ShellQuote(raw));
    if (times.exitCode != 0 || decode.exitCode != 0)
        return pictures;
    std::string frames = ReadFileBytes(raw);
    double start = StartTime(linuxPath);
    std::istringstream lines(times.output);
    // In yuv420p a 176x144 picture is 25344 luma bytes followed by two quarter-size chroma planes,
    // 38016 bytes in all; only the luma plane is read.
    const size_t width = 176, frameSize = 176 * 144 * 3 / 2;
    std::string line;
    // Stops at the shorter of the decoded pictures and the timestamp lines.
    for (size_t at = 0; at + frameSize <= frames.size() && std::getline(lines, line); at += frameSize) {
        // The mean luma of a band inside each half, away from the edge
        // between them; each gives one digit when it is near one.
        int digits[2];
        bool clear = true;
        for (int half = 0; half < 2; ++half) {
            double sum = 0;
            // The top band is rows 16-55 and the bottom band rows 88-127, 40 rows of 176 bytes
            // each; the halves meet at row 72.
            size_t from = at + (half == 0 ? 16 : 88) * width, to = from + 40 * width;
            for (size_t i = from; i < to; ++i)
                sum += static_cast<unsigned char>(frames[i]);
            double mean = sum / (to - from);
            // Inverts 16+7*digit; for example, a mean of 58.4 gives round(6.06) = 6.
            digits[half] = static_cast<int>(std::lround((mean - 16) / 7));
            // A digit counts only when it lies in 0-31 and its mean is within 3 of the exact
            // level. Levels are 7 apart, so a blurred picture fails instead of reading as a
            // neighbouring digit.
            clear = clear && digits[half] >= 0 && digits[half] < 32 && std::fabs(mean - 16 - 7 * digits[half]) <= 3;
        }
        // Times become relative to the file's start. An unclear picture gets -1; otherwise the
        // number is bottom*32+top, for example 2*32+6 = 70.
        pictures.push_back({atof(line.c_str()) - start, clear ? digits[1] * 32 + digits[0] : -1});
    }
    return pictures;
}

std::vector<double> BeepTimes(const std::string& linuxPath)
{
    std::vector<double> beeps;
    std::string raw = linuxPath + ".sound.raw";
    // The resampler pads or trims so that sample positions follow the timestamps from zero. The
    // sound is then written as mono 8000 Hz signed 16-bit little-endian samples.
    CommandResult decode = RunCommand("ffmpeg -nostdin -y -v error -i " + ShellQuote(linuxPath) +
                                      " -map 0:a:0 -af aresample=async=1:min_hard_comp=0.001:first_pts=0 -ac 1 "
                                      "-ar 8000 -f s16le " + ShellQuote(raw));
    if (decode.exitCode != 0)
        return beeps;
    std::string bytes = ReadFileBytes(raw);
    // The mean level of every 2 ms; a beep begins where it rises above a
    // quarter of the loudest after at least 0.4 s below.
    const size_t window = 16;
    std::vector<double> levels;
    for (size_t at = 0; at + 2 * window <= bytes.size(); at += 2 * window) {
        double sum = 0;
        for (size_t i = 0; i < window; ++i)
            sum += std::abs(static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned char>(bytes[at + 2 * i])) |
                                                 static_cast<uint16_t>(static_cast<unsigned char>(bytes[at + 2 * i + 1]))
                                                     << 8));
        levels.push_back(sum / window);
    }
    double loudest = levels.empty() ? 0 : *std::max_element(levels.begin(), levels.end());
    // Starting above 200 treats the time before the first sample as quiet, so a beep at time 0 is
    // reported.
    size_t quiet = 1000;
    for (size_t i = 0; i < levels.size(); ++i) {
        // In a silent file loudest is 0, every level counts as quiet, and no beeps are found.
        if (levels[i] <= loudest / 4) {
            quiet++;
            continue;
        }
        // 200 windows of 2 ms make the 0.4 s of quiet; a loud window after a shorter gap belongs
        // to the same beep.
        if (quiet >= 200)
            beeps.push_back(static_cast<double>(i * window) / 8000);
        quiet = 0;
    }
    return beeps;
}

double StartTime(const std::string& linuxPath)
{
    CommandResult r = RunCommand("ffprobe -v error -show_entries format=start_time -of default=nw=1:nk=1 " +
                                 ShellQuote(linuxPath));
    // 0 when ffprobe fails, so timestamps are then used as read.
    return r.exitCode == 0 ? atof(r.output.c_str()) : 0;
}

std::string ReadFileBytes(const std::string& linuxPath)
{
    // A file that cannot be opened reads as empty.
    std::ifstream in(linuxPath, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFileBytes(const std::string& linuxPath, const std::string& bytes)
{
    // Truncation makes the file hold exactly these bytes afterwards.
    std::ofstream out(linuxPath, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Replaces the data of one video chunk of an AVI file's movi list by zeros
// (chunks counted from 0); false when the file has no such chunk.
static bool ZeroAviVideoChunk(const std::string& path, int index)
{
    std::string b = ReadFileBytes(path);
    // Little-endian 32-bit read, the byte order of RIFF sizes.
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
               static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
               static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
               static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
    };
    // Chunks: a four-letter id, a 32-bit size and the data, padded to even.
    for (size_t at = 12; at + 12 <= b.size(); at += 8 + ((u32(at + 4) + 1) & ~1u)) {
        // Only the LIST of type movi holds the stream chunks; other chunks are stepped over.
        if (b.compare(at, 4, "LIST") != 0 || b.compare(at + 8, 4, "movi") != 0)
            continue;
        // The list's end is clamped to the file, so the inner scan cannot run past the bytes read.
        size_t end = (std::min)(b.size(), at + 8 + u32(at + 4));
        int seen = 0;
        for (size_t c = at + 12; c + 8 <= end; c += 8 + ((u32(c + 4) + 1) & ~1u)) {
            // The last two letters of a chunk id give its type; dc and db mark video, so audio
            // chunks are not counted.
            bool video = b.compare(c + 2, 2, "dc") == 0 || b.compare(c + 2, 2, "db") == 0;
            if (!video || seen++ != index)
                continue;
            // Only the data is zeroed and the header is kept, so the file still parses; the size
            // is clamped to the list.
            size_t size = (std::min)(static_cast<size_t>(u32(c + 4)), end - c - 8);
            b.replace(c + 8, size, size, '\0');
            WriteFileBytes(path, b);
            return true;
        }
    }
    return false;
}

bool MakeAviWithDamagedPicture(const std::string& path)
{
    // -bf 0 stores pictures in display order, so video chunk 44 is the 45th picture, at 44/25 =
    // 1.76 s.
    return MakeMedia("-f lavfi -i testsrc=size=320x240:rate=25 -frames:v 50 -c:v mpeg4 -bf 0", path) &&
           ZeroAviVideoChunk(path, 44);
}

bool MakeListPart(const std::string& path)
{
    return MakeMedia("-f lavfi -i testsrc=size=320x240:rate=25:duration=3 "
                     "-f lavfi -i sine=sample_rate=44100:duration=3 -c:v mpeg4 -c:a pcm_s16le",
                     path);
}

bool MakeHlsPlaylist(const std::string& dir)
{
    // -g 25 gives a key picture every second, so the 9 s cut into three 3 s segments;
    // -hls_list_size 0 keeps all of them in play.m3u8.
    return RunCommand("mkdir -p " + ShellQuote(dir)).exitCode == 0 &&
           MakeMedia("-f lavfi -i testsrc=size=320x240:rate=25:duration=9 "
                     "-f lavfi -i sine=sample_rate=44100:duration=9 -c:v libx264 -g 25 -c:a aac "
                     "-f hls -hls_time 3 -hls_list_size 0",
                     dir + "/play.m3u8");
}

// Mounts one of the test FUSE filesystems (a script in tests/support, given
// its arguments before the mount point) on the scratch folder of this name;
// returns its mount point, or "" when it could not be mounted.
static std::string MountTestFilesystem(const std::string& script, const std::string& arguments,
                                       const std::string& scratchName)
{
    std::string mountPoint = BuildDir() + "/scratch/" + scratchName;
    // One left behind by an earlier run is let go first.
    RunCommand("fusermount -u -z " + ShellQuote(mountPoint));
    // Recreating the folder after the unmount leaves the mount point empty.
    MakeScratchDir(scratchName);
    // The filesystem goes to the background once it is mounted.
    bool mounted = RunCommand("/usr/bin/python3 " + ShellQuote(SourceDir() + "/tests/support/" + script) + " " +
                              arguments + ShellQuote(mountPoint))
                       .exitCode == 0;
    // An exit status of 0 from the script counts as mounted.
    return mounted ? mountPoint : "";
}

static void UnmountTestFilesystem(const std::string& mountPoint)
{
    // Lazily: a program that has ended may still be closing a file.
    RunCommand("fusermount -u -z " + ShellQuote(mountPoint));
}

FailingReadsFile::FailingReadsFile(const std::string& source, long long failFrom, const std::string& name)
    : mountPoint_(BuildDir() + "/scratch/failing_reads_" + name)
{
    // The script gets the quoted source and failFrom written as a decimal number.
    mounted_ = !MountTestFilesystem("failing_reads_fs.py", ShellQuote(source) + " " + std::to_string(failFrom) + " ",
                                    "failing_reads_" + name)
                    .empty();
    // The file appears in the mount under its base name; a source without '/' keeps its whole
    // name, since npos+1 wraps to 0.
    path_ = mountPoint_ + "/" + source.substr(source.rfind('/') + 1);
    // Counts as mounted only if the file can also be opened through the mount.
    mounted_ = mounted_ && std::ifstream(path_).good();
}

FailingReadsFile::~FailingReadsFile()
{
    // Unmounts even when mounting failed; the result is ignored.
    UnmountTestFilesystem(mountPoint_);
}

FailingWritebackDisk::FailingWritebackDisk(const std::string& name)
    : mountPoint_(BuildDir() + "/scratch/failing_writeback_" + name)
{
    mounted_ = !MountTestFilesystem("failing_writeback_fs.py", "", "failing_writeback_" + name).empty();
}

FailingWritebackDisk::~FailingWritebackDisk()
{
    UnmountTestFilesystem(mountPoint_);
}

} // namespace testsupport
