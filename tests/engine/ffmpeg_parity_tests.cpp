// The FFmpeg DLLs of the Windows build against the Debian FFmpeg that the
// Winelib build uses: both read the same files. Their decoders and demuxers
// differ only by hardware decoders and by the outside libraries' decoders and
// demuxers listed here (and the network's demuxers, which the Windows build
// leaves out with the network), each of which either has a decoder of the
// same format in the Windows build, or is one of the formats that Velmora
// does not read.
#include "gtest_win.h"
#include "media.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The decoders and demuxers of one FFmpeg build, by name.
struct Components {
    std::map<std::string, AVCodecID> decoders; // and the format each decodes
    std::set<std::string> hardwareDecoders;
    std::set<std::string> demuxers;
};

// Collects through the library's iterators, in whichever calling convention
// they come.
template <class CodecIterate, class IsDecoder, class DemuxerIterate>
Components Collect(CodecIterate codecs, IsDecoder isDecoder, DemuxerIterate demuxers)
{
    Components found;
    void* at = nullptr;
    while (const AVCodec* codec = codecs(&at)) {
        if (!isDecoder(codec))
            continue;
        found.decoders[codec->name] = codec->id;
        // Hardware only, or hardware with a fallback of its own (qsv).
        if (codec->capabilities & (AV_CODEC_CAP_HARDWARE | AV_CODEC_CAP_HYBRID))
            found.hardwareDecoders.insert(codec->name);
    }
    at = nullptr;
    while (const AVInputFormat* format = demuxers(&at))
        found.demuxers.insert(format->name);
    return found;
}

// Debian's FFmpeg, which this program (like the Winelib converter) links.
Components DebianComponents()
{
    return Collect(av_codec_iterate, av_codec_is_decoder, av_demuxer_iterate);
}

// The Windows build's DLLs, loaded from the PE converter's folder. Both are
// FFmpeg 5.1: the structures read here (a codec's name, type, format and
// capabilities, a demuxer's name) are laid out alike.
bool WindowsComponents(Components& found)
{
    const char* dir = getenv("VELMORA_WINDOWS_APP_DIR");
    if (!dir)
        return false;
    // Each DLL's own folder is searched for the DLLs it imports.
    auto load = [&](const char* name) {
        return LoadLibraryExA(testsupport::ToWindowsPath(std::string(dir) + "/" + name).c_str(), nullptr,
                              LOAD_WITH_ALTERED_SEARCH_PATH);
    };
    HMODULE avcodec = load("avcodec-59.dll");
    HMODULE avformat = load("avformat-59.dll");
    if (!avcodec || !avformat)
        return false;
    typedef const AVCodec*(WINAPI * CodecIterate)(void**);
    typedef int(WINAPI * IsDecoder)(const AVCodec*);
    typedef const AVInputFormat*(WINAPI * DemuxerIterate)(void**);
    auto codecs = reinterpret_cast<CodecIterate>(GetProcAddress(avcodec, "av_codec_iterate"));
    auto isDecoder = reinterpret_cast<IsDecoder>(GetProcAddress(avcodec, "av_codec_is_decoder"));
    auto demuxers = reinterpret_cast<DemuxerIterate>(GetProcAddress(avformat, "av_demuxer_iterate"));
    if (!codecs || !isDecoder || !demuxers)
        return false;
    found = Collect(codecs, isDecoder, demuxers);
    return true;
}

enum class Absence {
    SameFormatDecoded, // another decoder of the Windows build reads the same format
    NotRead,           // named in the README's "What Velmora does not do"
};

struct AbsentComponent {
    const char* name;
    Absence why;
};

// Debian's decoders through outside libraries that the Windows build leaves out.
const std::vector<AbsentComponent> kAbsentDecoders = {
    {"libaom-av1", Absence::SameFormatDecoded},        // libdav1d
    {"libvpx", Absence::SameFormatDecoded},            // vp8
    {"libvpx-vp9", Absence::SameFormatDecoded},        // vp9
    {"libopus", Absence::SameFormatDecoded},           // opus
    {"libvorbis", Absence::SameFormatDecoded},         // vorbis
    {"libgsm", Absence::SameFormatDecoded},            // gsm
    {"libgsm_ms", Absence::SameFormatDecoded},         // gsm_ms
    {"libopencore_amrwb", Absence::SameFormatDecoded}, // amrwb
    {"libopenjpeg", Absence::SameFormatDecoded},       // jpeg2000
    {"libspeex", Absence::SameFormatDecoded},          // speex
    {"libzvbi_teletextdec", Absence::NotRead},
    {"libjxl", Absence::NotRead},
    {"librsvg", Absence::NotRead},
    {"libcodec2", Absence::NotRead},
    {"libaribb24", Absence::NotRead},
};

// Debian's demuxers through outside libraries (libxml2, libgme, libopenmpt) and
// over the network that the Windows build leaves out.
const std::vector<AbsentComponent> kAbsentDemuxers = {
    {"dash", Absence::NotRead},       {"imf", Absence::NotRead}, {"libgme", Absence::NotRead},
    {"libopenmpt", Absence::NotRead}, {"rtp", Absence::NotRead}, {"rtsp", Absence::NotRead},
    {"sap", Absence::NotRead},        {"sdp", Absence::NotRead},
};

const AbsentComponent* Listed(const std::vector<AbsentComponent>& list, const std::string& name)
{
    for (const AbsentComponent& entry : list)
        if (name == entry.name)
            return &entry;
    return nullptr;
}

// What keeps the two builds from reading the same files, one line each; empty
// when they match.
std::vector<std::string> ParityProblems(const Components& debian, const Components& windows,
                                        const std::vector<AbsentComponent>& absentDecoders,
                                        const std::vector<AbsentComponent>& absentDemuxers)
{
    std::vector<std::string> problems;
    auto sameFormatOnWindows = [&](AVCodecID format) {
        for (const auto& decoder : windows.decoders)
            if (decoder.second == format && !windows.hardwareDecoders.count(decoder.first))
                return true;
        return false;
    };
    for (const auto& decoder : debian.decoders) {
        const std::string& name = decoder.first;
        if (windows.decoders.count(name) || debian.hardwareDecoders.count(name))
            continue;
        const AbsentComponent* entry = Listed(absentDecoders, name);
        if (!entry)
            problems.push_back("decoder " + name + " is missing from the Windows build");
        else if (entry->why == Absence::SameFormatDecoded && !sameFormatOnWindows(decoder.second))
            problems.push_back("decoder " + name + " has no decoder of its format in the Windows build");
    }
    for (const auto& decoder : windows.decoders)
        if (!debian.decoders.count(decoder.first) && !windows.hardwareDecoders.count(decoder.first))
            problems.push_back("decoder " + decoder.first + " is only in the Windows build");
    for (const std::string& name : debian.demuxers)
        if (!windows.demuxers.count(name) && !Listed(absentDemuxers, name))
            problems.push_back("demuxer " + name + " is missing from the Windows build");
    for (const std::string& name : windows.demuxers)
        if (!debian.demuxers.count(name))
            problems.push_back("demuxer " + name + " is only in the Windows build");
    return problems;
}

std::string Lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

class FFmpegParity : public ::testing::Test {
protected:
    void SetUp() override
    {
        debian = DebianComponents();
        ASSERT_TRUE(WindowsComponents(windows)) << "the Windows build's FFmpeg DLLs cannot be loaded";
        ASSERT_GT(windows.decoders.size(), 100u);
    }

    std::vector<std::string> Problems() const
    {
        return ParityProblems(debian, windows, kAbsentDecoders, kAbsentDemuxers);
    }

    Components debian, windows;
};

TEST_F(FFmpegParity, WindowsBuildReadsWhatDebiansReads)
{
    EXPECT_EQ("", Lines(Problems()));
    // The formats that needed dav1d and zlib.
    for (const char* name : {"libdav1d", "png", "apng", "flashsv", "flashsv2", "zmbv", "camtasia", "exr"})
        EXPECT_TRUE(windows.decoders.count(name)) << name;
}

// Every listed decoder and demuxer is one of Debian's and absent from the
// Windows build: the lists hold nothing else.
TEST_F(FFmpegParity, ListedDecodersAreDebiansAndAbsentOnWindows)
{
    for (const AbsentComponent& entry : kAbsentDecoders) {
        EXPECT_TRUE(debian.decoders.count(entry.name)) << entry.name;
        EXPECT_FALSE(windows.decoders.count(entry.name)) << entry.name;
        EXPECT_EQ(0u, std::string(entry.name).rfind("lib", 0)) << entry.name << " is FFmpeg's own";
    }
    for (const AbsentComponent& entry : kAbsentDemuxers) {
        EXPECT_TRUE(debian.demuxers.count(entry.name)) << entry.name;
        EXPECT_FALSE(windows.demuxers.count(entry.name)) << entry.name;
    }
}

// The comparison on doctored lists: a decoder or demuxer that goes missing
// from the Windows build, a decoder that Debian's build gains, and a listed
// decoder whose format the Windows build no longer reads each fail it.
TEST_F(FFmpegParity, ComparisonFailsWhenSomethingGoesMissing)
{
    Components lacking = windows;
    lacking.decoders.erase("png");
    EXPECT_EQ("decoder png is missing from the Windows build\n",
              Lines(ParityProblems(debian, lacking, kAbsentDecoders, kAbsentDemuxers)));

    lacking = windows;
    lacking.demuxers.erase("flv");
    EXPECT_EQ("demuxer flv is missing from the Windows build\n",
              Lines(ParityProblems(debian, lacking, kAbsentDecoders, kAbsentDemuxers)));

    Components grown = debian;
    grown.decoders["libnewcodec"] = AV_CODEC_ID_PNG;
    EXPECT_EQ("decoder libnewcodec is missing from the Windows build\n",
              Lines(ParityProblems(grown, windows, kAbsentDecoders, kAbsentDemuxers)));
    std::vector<AbsentComponent> longer = kAbsentDecoders;
    longer.push_back({"libnewcodec", Absence::SameFormatDecoded});
    EXPECT_EQ("", Lines(ParityProblems(grown, windows, longer, kAbsentDemuxers)));

    lacking = windows;
    lacking.decoders.erase("vp9");
    EXPECT_EQ("decoder libvpx-vp9 has no decoder of its format in the Windows build\n"
              "decoder vp9 is missing from the Windows build\n",
              Lines(ParityProblems(debian, lacking, kAbsentDecoders, kAbsentDemuxers)));

    // Hardware decoders do not count, on either side.
    grown = debian;
    grown.decoders["png_cuvid"] = AV_CODEC_ID_PNG;
    grown.hardwareDecoders.insert("png_cuvid");
    EXPECT_EQ("", Lines(ParityProblems(grown, windows, kAbsentDecoders, kAbsentDemuxers)));
}

} // namespace
