/*
 * Builds the shared inputs and helpers of the engine tests. The media files are made with ffmpeg
 * once per program and kept in a function-local static, so every test reads the same paths. A job
 * is opened by running the engine's input, settings and output steps in that order. Other helpers
 * look up values in ffprobe's key/value output, join two transport streams into one whose time
 * stamps jump, and rewrite the display matrix in an MP4 track header byte by byte.
 */
#include "engine_test_inputs.h"

#include "EngineState.h"
#include "InputFile.h"
#include "OutputFile.h"
#include "media.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace testsupport;

namespace enginetest {

const Inputs& TestInputs()
{
    // The lambda runs only on the first call; later calls return the same record without making
    // the files again.
    static Inputs in = [] {
        Inputs i;
        i.dir = MakeScratchDir("engine_inputs");
        i.avi = i.dir + "/clip.avi";
        MakeMedia("-f lavfi -i testsrc=size=640x480:rate=25 -f lavfi -i sine=frequency=440:sample_rate=44100 "
                  "-t 4 -c:v mpeg4 -q:v 5 -c:a libmp3lame -ac 2",
                  i.avi);
        i.mjpeg = i.dir + "/unknown_aspect.avi";
        MakeMedia("-f lavfi -i testsrc=size=320x240:rate=25 -t 1 -vf setsar=0 -c:v mjpeg", i.mjpeg);
        i.wav = i.dir + "/tone.wav";
        MakeMedia("-f lavfi -i sine=frequency=440:sample_rate=44100 -t 2 -ac 2", i.wav);
        i.subtitles = i.dir + "/subtitles.mkv";
        WriteFileBytes(i.dir + "/s.srt", "1\n00:00:00,000 --> 00:00:01,000\nhello\n");
        MakeMedia("-i " + ShellQuote(i.dir + "/s.srt") + " -c:s srt", i.subtitles);
        i.offset = i.dir + "/offset.mkv";
        MakeMedia("-f lavfi -i testsrc=size=320x240:rate=25 -t 1 -output_ts_offset 0.5 -c:v mpeg4", i.offset);
        i.mov = i.dir + "/h264_aac.mov";
        MakeMedia("-f lavfi -i testsrc=size=320x240:rate=30 -f lavfi -i sine=sample_rate=44100 -t 3 "
                  "-c:v libx264 -pix_fmt yuv420p -c:a aac -ac 2",
                  i.mov);
        i.wide = i.dir + "/wide.webm";
        MakeMedia("-f lavfi -i testsrc=size=480x360:rate=25 -t 1 -aspect 16:9 -c:v libvpx -deadline realtime", i.wide);
        return i;
    }();
    return in;
}

ConversionSettings MakeSettings(int codec, int width, int height, double fps)
{
    ConversionSettings s;
    // Every field not set below stays zero.
    memset(&s, 0, sizeof s);
    s.videoCodec = codec;
    s.width = width;
    s.height = height;
    s.frameRate = fps;
    s.videoBitRate = 64000;
    s.audioBitRate = 8000;
    return s;
}

void OpenJob(const std::string& input, const std::string& output, const ConversionSettings& s)
{
    engine::OpenInputFile(ToWindowsPath(input).c_str());
    // The output's streams come from the input just opened and the settings just taken, so these
    // three calls keep this order.
    engine::TakeSettings(s);
    engine::OpenOutputFile(ToWindowsPath(output).c_str());
}

double Number(const std::map<std::string, std::string>& m, const std::string& key)
{
    auto it = m.find(key);
    // A missing key gives -1, which is kept apart from a present value of 0; text that is not a
    // number gives 0 through atof.
    return it == m.end() ? -1 : atof(it->second.c_str());
}

std::string Text(const std::map<std::string, std::string>& m, const std::string& key)
{
    auto it = m.find(key);
    return it == m.end() ? "" : it->second;
}

std::string MakeJumpingStream(const std::string& base, const std::string& source, const std::string& videoArgs)
{
    const std::string args = "-f lavfi -i " + source + "=size=320x240:rate=25 -f lavfi -i sine=sample_rate=44100 "
                             "-t 2 -c:a mp2 " + videoArgs;
    // Both halves have the same content, with the second stamped 30 s later. Transport streams are
    // made of fixed-size packets, so joining the files byte for byte gives one playable stream.
    if (!MakeMedia(args, base + "_a.ts") || !MakeMedia(args + " -output_ts_offset 30", base + "_b.ts"))
        return "";
    WriteFileBytes(base + ".ts", ReadFileBytes(base + "_a.ts") + ReadFileBytes(base + "_b.ts"));
    return base + ".ts";
}

bool TurnTrack(const std::string& path, int track, double degrees)
{
    // A track header's matrix follows 40 bytes of version, times, track,
    // duration, layer, group and volume.
    std::string bytes = ReadFileBytes(path);
    size_t header = bytes.find("tkhd");
    // Each step moves to the next "tkhd" after the one found, so track 1 is the second track
    // header in the file.
    for (int t = 0; t < track && header != std::string::npos; ++t)
        header = bytes.find("tkhd", header + 4);
    // bytes[header + 4] is the version byte. Only version 0 has the 32-bit times that put the
    // matrix at the fixed offset used below.
    if (header == std::string::npos || bytes[header + 4] != 0)
        return false;
    double radians = degrees * M_PI / 180;
    // Converts to 16.16 fixed point, rounding through a signed value so negatives keep two's
    // complement form: 1.0 gives 0x00010000 and -1.0 gives 0xFFFF0000.
    auto fixed = [](double v) { return static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 65536))); };
    // The entries run a, b, u, c, d, v, x, y, w. For 90 degrees this is a=0, b=-1, c=1, d=0, and w
    // is 1.0 in 2.30 fixed point.
    uint32_t matrix[9] = {fixed(cos(radians)), fixed(-sin(radians)), 0, fixed(sin(radians)), fixed(cos(radians)),
                          0, 0, 0, 0x40000000};
    for (int i = 0; i < 9; ++i)
        for (int b = 0; b < 4; ++b)
            bytes[header + 44 + 4 * i + b] = static_cast<char>(matrix[i] >> (24 - 8 * b));
    WriteFileBytes(path, bytes);
    return true;
}

bool MakeTurnedVideo(const std::string& path, const std::string& size, double degrees)
{
    // When ffmpeg fails, && skips the patch; track 0 is the first track header in the file.
    return MakeMedia("-f lavfi -i testsrc=size=" + size + ":rate=30:duration=2 -f lavfi "
                     "-i sine=sample_rate=48000:duration=2 -c:v libx264 -pix_fmt yuv420p -c:a aac",
                     path) &&
           TurnTrack(path, 0, degrees);
}

} // namespace enginetest
