// The PE converter (mingw-w64, FFmpeg DLLs) against the Winelib converter
// (Debian's FFmpeg): the same input and settings, given through each one's
// dialog, give the same streams, frame counts, durations and pictures, also
// for inputs whose decoders come from outside libraries (dav1d, zlib), and
// Speex, which Debian's FFmpeg could also decode through libspeex.
#include "gtest_win.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "velmora_app.h"

using namespace velmoratest;

namespace {

// Windows path of the PE converter in its installation-like folder.
std::string WindowsVelmoraExe()
{
    const char* dir = getenv("VELMORA_WINDOWS_APP_DIR");
    return ToWindowsPath(std::string(dir ? dir : "") + "/Velmora.exe");
}

struct Settings {
    const char* input;
    int codec;      // combo-box index: 0 MPEG-4, 1 H.263
    int frameRate;  // combo-box index: 8, 10, 12, 15
    int width, height;
    double fps;
    bool sameBytes = false; // both write the very same file
};

class ConverterFlavours : public ConverterSession {
protected:
    // Converts the input with the converter at this path and these settings.
    void ConvertWith(const std::string& exe, const Settings& s, const std::string& output)
    {
        StartConverter(exe);
        TypePaths(Input(s.input), output);
        Unlink();
        SelectItem(dlg_, IDC_CODEC, s.codec);
        SelectItem(dlg_, IDC_FRAMERATE, s.frameRate);
        SetControlText(dlg_, IDC_WIDTH, std::to_string(s.width));
        SetControlText(dlg_, IDC_HEIGHT, std::to_string(s.height));
        ConvertToCompletion();
    }
};

double Seconds(const std::string& value)
{
    return value.empty() ? -1 : atof(value.c_str());
}

} // namespace

TEST_F(ConverterFlavours, PeConverterWritesWhatTheWinelibConverterWrites)
{
    const Settings cases[] = {
        {"clip.avi", 0, 3, 176, 144, 15},
        {"other.mov", 1, 0, 352, 288, 8},
        {"clip.avi", 0, 2, 320, 240, 12},
        {"av1.webm", 0, 3, 176, 144, 15},
        {"png.mov", 1, 3, 176, 144, 15},
        {"flashsv.flv", 0, 1, 320, 240, 10},
        // FFmpeg's own Speex decoder in both builds: the very same file.
        {"speex.ogg", 0, 3, 176, 144, 15, true},
    };
    int n = 0;
    for (const Settings& s : cases) {
        std::string name = std::to_string(++n) + ".3gp";
        std::string winelib = dir_ + "/winelib-" + name, windows = dir_ + "/windows-" + name;
        ConvertWith(VelmoraExe(), s, winelib);
        ConvertWith(WindowsVelmoraExe(), s, windows);
        ProbeResult a = Probe(winelib), b = Probe(windows);
        ASSERT_TRUE(a.ok && b.ok) << name;
        ASSERT_EQ(a.streams.size(), b.streams.size()) << name;
        ASSERT_EQ(a.streams.size(), 2u) << name;
        const double frame = 1.0 / s.fps;
        for (size_t i = 0; i < a.streams.size(); ++i) {
            for (const char* key : {"codec_type", "codec_name", "width", "height", "r_frame_rate",
                                    "sample_rate", "channels"})
                EXPECT_EQ(a.streams[i][key], b.streams[i][key]) << name << " stream " << i << " " << key;
            EXPECT_NEAR(Seconds(a.streams[i]["duration"]), Seconds(b.streams[i]["duration"]), frame)
                << name << " stream " << i;
        }
        EXPECT_NEAR(Seconds(a.format["duration"]), Seconds(b.format["duration"]), frame) << name;
        for (const char* stream : {"v:0", "a:0"}) {
            EXPECT_GT(CountPackets(winelib, stream), 0) << name << " " << stream;
            EXPECT_EQ(CountPackets(winelib, stream), CountPackets(windows, stream)) << name << " " << stream;
        }
        Expect3gp(windows, s.codec ? "h263" : "mpeg4", s.width, s.height,
                  std::to_string((int)s.fps) + "/1");
        // The source's pictures, as the Winelib converter shows them.
        EXPECT_GT(PictureSimilarity(winelib, MediaFile(s.input), s.width, s.height), 25) << name;
        EXPECT_GT(PictureSimilarity(windows, winelib, s.width, s.height), 40) << name;
        if (s.sameBytes)
            EXPECT_TRUE(ReadFileBytes(winelib) == ReadFileBytes(windows)) << name << " differs between the builds";
    }
}
