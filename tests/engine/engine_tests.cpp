#include "gtest_win.h"

#include "ConversionJob.h"
#include "EngineState.h"
#include "FatalError.h"
#include "InputFile.h"
#include "OutputFile.h"
#include "AudioOutput.h"
#include "PacketDecoding.h"
#include "TranscodeRun.h"
#include "VideoOutput.h"
#include "job_harness.h"
#include "gui.h"
#include "media.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tlhelp32.h>

extern "C" {
#include <libavutil/pixdesc.h>
}

using namespace testsupport;

namespace {

// Test inputs, made once per test program.
struct Inputs {
    std::string dir;
    std::string avi;       // MPEG-4 + MP3, 640x480, 25 fps, 4 s
    std::string mjpeg;     // MJPEG 4:4:4, unknown sample aspect, video only, 1 s
    std::string wav;       // audio only, 44.1 kHz stereo, 2 s
    std::string subtitles; // a subtitle stream and nothing else
    std::string offset;    // start time 0.5 s
    std::string mov;       // H.264 + AAC, 320x240, 30 fps, 3 s
    std::string wide;      // VP8 480x360 shown 16:9: the aspect only in the container, video only, 1 s
};

const Inputs& TestInputs()
{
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
    memset(&s, 0, sizeof s);
    s.videoCodec = codec;
    s.width = width;
    s.height = height;
    s.frameRate = fps;
    s.videoBitRate = 64000;
    s.audioBitRate = 8000;
    return s;
}

// Opens the input and creates the output as a job does, without transcoding.
void OpenJob(const std::string& input, const std::string& output, const ConversionSettings& s)
{
    engine::OpenInputFile(ToWindowsPath(input).c_str());
    engine::TakeSettings(s);
    engine::OpenOutputFile(ToWindowsPath(output).c_str());
}

} // namespace

TEST(CopyBounded, CutsAndTerminates)
{
    struct Case {
        int size;
        const char* source;
        const char* expected; // nullptr: destination untouched
    } cases[] = {
        {0, "abc", nullptr}, {-5, "abc", nullptr}, {1, "abc", ""},
        {4, "abc", "abc"},   {3, "abc", "ab"},     {8, "", ""},
    };
    for (const Case& c : cases) {
        char buffer[16];
        memset(buffer, 'x', sizeof buffer);
        engine::CopyBounded(buffer, c.size, c.source);
        if (!c.expected) {
            EXPECT_EQ(buffer[0], 'x') << c.size;
            continue;
        }
        EXPECT_STREQ(buffer, c.expected) << c.size;
        for (size_t i = strlen(c.expected) + 1; i < sizeof buffer; ++i)
            ASSERT_EQ(buffer[i], 'x') << "wrote past the terminator, size " << c.size;
    }
}

TEST(Settings, FrameRateAndBitRatesTakenIntoState)
{
    struct Case {
        double fps;
        int num, den;
    } rates[] = {{15, 15, 1}, {0, 0, 1}, {8, 8, 1}, {29.97, 2997, 100}};
    for (const auto& c : rates) {
        ConversionSettings s = MakeSettings(13, 176, 144, c.fps);
        engine::TakeSettings(s);
        EXPECT_EQ(engine::targetFrameRateNum, c.num) << c.fps;
        EXPECT_EQ(engine::targetFrameRateDen, c.den) << c.fps;
    }
    struct Bits {
        double in;
        int out;
    } bits[] = {{64000, 64000}, {8000, 8000}, {0.9, 0}, {-0.9, 0}, {12200.7, 12200}};
    for (const auto& b : bits)
        EXPECT_EQ(engine::TruncatedBitRate(b.in), b.out) << b.in;
    EXPECT_EQ(engine::audioCodecChoice, 0x12000);
    EXPECT_EQ(engine::targetSampleRate, 8000);
    EXPECT_EQ(engine::targetChannels, 1);
}

TEST(Output, StreamsFollowTheInputsKinds)
{
    const Inputs& in = TestInputs();
    std::string dir = MakeScratchDir("engine_output_streams");
    struct Case {
        std::string input;
        int codec, width, height;
        std::vector<AVCodecID> codecs;
        AVRational sampleAspect;
    } cases[] = {
        {in.avi, 13, 176, 144, {AV_CODEC_ID_MPEG4, AV_CODEC_ID_AMR_NB}, {12, 11}},
        {in.avi, 5, 128, 96, {AV_CODEC_ID_H263, AV_CODEC_ID_AMR_NB}, {1, 1}},
        {in.avi, 13, 352, 288, {AV_CODEC_ID_MPEG4, AV_CODEC_ID_AMR_NB}, {12, 11}},
        {in.wav, 13, 176, 144, {AV_CODEC_ID_AMR_NB}, {0, 1}},
        {in.mjpeg, 5, 176, 144, {AV_CODEC_ID_H263}, {0, 1}},
        // Shown 16:9 on 176x144 pixels.
        {in.wide, 13, 176, 144, {AV_CODEC_ID_MPEG4}, {16, 11}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input + " codec " + std::to_string(c.codec));
        // Any extension still gives a 3GP file.
        std::string output = dir + "/out" + std::to_string(n) + (n % 2 ? ".avi" : "");
        ++n;
        OpenJob(c.input, output, MakeSettings(c.codec, c.width, c.height, 15));
        AVFormatContext* oc = engine::outputContext;
        EXPECT_STREQ(oc->oformat->name, "3gp");
        EXPECT_EQ(oc->max_delay, 699999);
        ASSERT_EQ(oc->nb_streams, c.codecs.size());
        for (unsigned i = 0; i < oc->nb_streams; ++i) {
            AVCodecContext* e = engine::outputEncoders[i];
            EXPECT_EQ(e->codec_id, c.codecs[i]);
            EXPECT_TRUE(e->flags & AV_CODEC_FLAG_GLOBAL_HEADER);
            if (e->codec_type == AVMEDIA_TYPE_VIDEO) {
                EXPECT_EQ(i, 0u);
                EXPECT_EQ(e->width, c.width);
                EXPECT_EQ(e->height, c.height);
                EXPECT_EQ(e->time_base.num, 1);
                EXPECT_EQ(e->time_base.den, 15);
                EXPECT_EQ(e->bit_rate, 64000);
                EXPECT_EQ(e->pix_fmt, AV_PIX_FMT_YUV420P);
                EXPECT_EQ(e->sample_aspect_ratio.num, c.sampleAspect.num);
                EXPECT_EQ(e->sample_aspect_ratio.den, c.sampleAspect.den);
                EXPECT_EQ(e->max_qdiff, 3);
                EXPECT_EQ(e->thread_count, 1);
            } else {
                EXPECT_EQ(e->sample_rate, 8000);
                EXPECT_EQ(e->ch_layout.nb_channels, 1);
                EXPECT_EQ(e->time_base.num, 1);
                EXPECT_EQ(e->time_base.den, 8000);
                EXPECT_EQ(e->bit_rate, 8000);
            }
        }
        EXPECT_EQ(engine::videoCodecChoice, c.codecs[0] == AV_CODEC_ID_AMR_NB ? c.codec : 0);
        EXPECT_EQ(engine::audioCodecChoice, c.codecs.back() == AV_CODEC_ID_AMR_NB ? 0 : 0x12000);
        engine::CloseJobFiles();
        EXPECT_EQ(access(output.c_str(), F_OK), 0) << "output file created";
    }
}

TEST(Input, SourcePropertiesAndStartTime)
{
    const Inputs& in = TestInputs();
    engine::OpenInputFile(ToWindowsPath(in.offset).c_str());
    EXPECT_EQ(engine::inputTimeOffset, -500000);
    EXPECT_EQ(engine::sourcePixelFormat, AV_PIX_FMT_YUV420P);
    EXPECT_FLOAT_EQ(engine::sourceDisplayAspect, 4.0f / 3.0f);
    engine::CloseInputFile();

    engine::OpenInputFile(ToWindowsPath(in.mjpeg).c_str());
    EXPECT_EQ(engine::inputTimeOffset, 0);
    EXPECT_EQ(engine::sourceDisplayAspect, 0.0f);
    EXPECT_NE(engine::sourcePixelFormat, AV_PIX_FMT_YUV420P);
    int pixelFormat = engine::sourcePixelFormat;
    engine::CloseInputFile();

    // Audio only: the video properties stay as the last video input left them.
    engine::OpenInputFile(ToWindowsPath(in.wav).c_str());
    int hasVideo = -1, hasAudio = -1;
    engine::ProbeInputStreamKinds(&hasVideo, &hasAudio);
    EXPECT_EQ(hasVideo, 0);
    EXPECT_EQ(hasAudio, 1);
    EXPECT_EQ(engine::sourcePixelFormat, pixelFormat);
    EXPECT_EQ(engine::sourceDisplayAspect, 0.0f);
    engine::CloseInputFile();

    engine::OpenInputFile(ToWindowsPath(in.subtitles).c_str());
    engine::ProbeInputStreamKinds(&hasVideo, &hasAudio);
    EXPECT_EQ(hasVideo, 0);
    EXPECT_EQ(hasAudio, 0);
    engine::CloseInputFile();
}

namespace {

struct ChildRun {
    std::string boxText;  // "" when no message box appeared
    std::string boxTitle;
    DWORD exitCode = 0;
    bool ended = false;
    std::string log;      // what the runner wrote: parameters, progress, done
};

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

// Runs job_runner with the given jobs (8 arguments each). When a message box
// shows, its text and title are read and OK is pressed.
ChildRun RunChild(const std::vector<std::string>& jobArguments, const std::string& name,
                  const std::string& workingFolder = "")
{
    ChildRun run;
    std::string log = MakeScratchDir("engine_child_" + name) + "/log.txt";
    std::string arguments = Quote(log); // the runner writes it with the C library
    for (const std::string& a : jobArguments)
        arguments += " " + Quote(a);
    GuiProcess child;
    if (!child.Start(ToWindowsPath(JOB_RUNNER), arguments, workingFolder))
        return run;
    // A child either shows a box or ends by itself.
    WaitUntil([&] {
        if (!child.IsRunning())
            return true;
        for (HWND w : TopWindowsOf(child.Id()))
            if (!MessageBoxText(w).empty())
                return true;
        return false;
    }, 300000);
    if (child.IsRunning()) {
        HWND box = child.WaitForMessageBox("", 5000);
        if (box) {
            run.boxText = MessageBoxText(box);
            run.boxTitle = WindowText(box);
            GuiProcess::Answer(box, IDOK);
        }
    }
    run.ended = child.WaitForExit(60000, &run.exitCode);
    run.log = ReadFileBytes(log);
    return run;
}

std::vector<std::string> Job(const std::string& input, const std::string& output, int codec = 13,
                             int width = 176, int height = 144, int fps = 15)
{
    return {input, output, std::to_string(codec), std::to_string(width), std::to_string(height),
            std::to_string(fps), "64000", "8000"};
}

// Runs one job in a child that must end with this message box.
void ExpectFatal(const std::vector<std::string>& job, const std::string& name, const std::string& text,
                 const std::string& workingFolder = "")
{
    ChildRun run = RunChild(job, name, workingFolder);
    EXPECT_EQ(run.boxText, text);
    EXPECT_EQ(run.boxTitle, "job_runner"); // the program file's base name
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(run.log.find("done"), std::string::npos) << run.log;
}

} // namespace

TEST(FatalFailures, ShowTheTextThenEndWithExitCodeOne)
{
    const Inputs& in = TestInputs();
    std::string dir = MakeScratchDir("engine_fatal");
    WriteFileBytes(dir + "/random.avi", std::string(
        "\x13\x9f\xa2\x55\x01\xee\x7c\x30\x44\x99\xd0\x0b\x61\xfa\x27\x88\x3e\x5c\xb1\x02\x90\x6d\xc4\x1f", 24));
    std::string missingFolderOutput = ToWindowsPath(dir + "/no such folder/out.3gp");
    // Streams of codecs nobody knows: the video's pixel format cannot be
    // probed, the audio needs no resampling and so reaches the decoder lookup.
    std::string unknownVideo = ReadFileBytes(in.avi);
    for (const char* tag : {"FMP4", "fmp4"})
        for (size_t at = 0; (at = unknownVideo.find(tag, at)) != std::string::npos;)
            unknownVideo.replace(at, 4, "QQQQ");
    WriteFileBytes(dir + "/unknown_video.avi", unknownVideo);
    ASSERT_TRUE(MakeMedia("-f lavfi -i sine=sample_rate=8000 -t 1 -ac 1", dir + "/mono8k.wav"));
    std::string unknownAudio = ReadFileBytes(dir + "/mono8k.wav");
    unknownAudio.replace(unknownAudio.find("fmt ") + 8, 2, "\x77\x77");
    WriteFileBytes(dir + "/unknown_audio.wav", unknownAudio);
    struct Case {
        std::string name;
        std::vector<std::string> job;
        std::string text;
    } cases[] = {
        {"missing", Job(ToWindowsPath(dir + "/missing.avi"), ToWindowsPath(dir + "/a.3gp")), "Can't open input file"},
        {"random", Job(ToWindowsPath(dir + "/random.avi"), ToWindowsPath(dir + "/b.3gp")), "Can't open input file"},
        {"folder", Job(ToWindowsPath(in.avi), missingFolderOutput), "Could not open '" + missingFolderOutput + "'"},
        {"nostreams", Job(ToWindowsPath(in.subtitles), ToWindowsPath(dir + "/c.3gp")),
         "Output file does not contain any stream"},
        {"h263size", Job(ToWindowsPath(in.avi), ToWindowsPath(dir + "/d.3gp"), 5, 320, 240),
         "Error while opening codec for output stream - maybe incorrect parameters such as bit_rate, rate, width or "
         "height"},
        {"unknownvideo", Job(ToWindowsPath(dir + "/unknown_video.avi"), ToWindowsPath(dir + "/e.3gp")),
         "Cannot get resampling context"},
        {"unknownaudio", Job(ToWindowsPath(dir + "/unknown_audio.wav"), ToWindowsPath(dir + "/f.3gp")),
         "Unsupported codec for input stream"},
        // A 3GP file cannot be written to a pipe: the muxer refuses the header,
        // which must not be announced as a completed conversion.
        {"header", Job(ToWindowsPath(in.avi), "-"),
         "Could not write header for output file #0 (incorrect codec parameters ?)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectFatal(c.job, c.name, c.text);
    }
}

// The output is created as Windows creates files: a path Windows cannot map
// to a file, a file another program holds open without sharing and the job's
// own input are not opened, and nothing is written in their place.
TEST(FatalFailures, OutputsWindowsCannotOpen)
{
    const Inputs& in = TestInputs();
    std::string work = MakeScratchDir("engine_unopenable");
    std::string workWindows = ToWindowsPath(work);
    std::string driveless = workWindows.substr(2) + "\\x|y.3gp";
    for (const std::string& output : {std::string("\\\\nohost\\share\\x.3gp"), driveless}) {
        SCOPED_TRACE(output);
        ExpectFatal(Job(ToWindowsPath(in.avi), output), "unopenable", "Could not open '" + output + "'",
                    workWindows);
        EXPECT_EQ(RunCommand("ls -A " + ShellQuote(work)).output, "") << "stray file in the working folder";
    }

    // Held open without sharing by this test's process.
    std::string locked = work + "/locked.3gp";
    WriteFileBytes(locked, "someone else's file");
    HANDLE holder = CreateFileA(ToWindowsPath(locked).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    ExpectFatal(Job(ToWindowsPath(in.avi), ToWindowsPath(locked)), "locked",
                "Could not open '" + ToWindowsPath(locked) + "'");
    CloseHandle(holder);
    EXPECT_EQ(ReadFileBytes(locked), "someone else's file");

    // The job's own input under another spelling: the job reads it, shared
    // with readers only.
    std::string input = work + "/input.avi";
    WriteFileBytes(input, ReadFileBytes(in.avi));
    std::string sameFile = workWindows + "\\.\\INPUT.AVI";
    ExpectFatal(Job(ToWindowsPath(input), sameFile), "own_input", "Could not open '" + sameFile + "'");
    EXPECT_EQ(ReadFileBytes(input), ReadFileBytes(in.avi));
}

namespace {

// A tmpfs of 64 KiB mounted on a scratch folder while the object lives.
class SmallDisk {
public:
    explicit SmallDisk(const std::string& name) : dir_(MakeScratchDir("engine_disk_" + name))
    {
        mounted_ = RunCommand("mount -t tmpfs -o size=64k velmora-test " + ShellQuote(dir_)).exitCode == 0;
    }
    ~SmallDisk()
    {
        // Lazily: a child that has ended may still be closing its files.
        if (mounted_)
            RunCommand("umount -l " + ShellQuote(dir_));
    }
    bool mounted() const { return mounted_; }
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
    bool mounted_ = false;
};

} // namespace

// A disk that fills up ends the job with the failure, never with completion,
// whether the disk is full before the header, fills while packets are
// written, or leaves no room for the index at the end.
TEST(FatalFailures, FullDiskEndsWithWriteFailure)
{
    const Inputs& in = TestInputs();
    std::string dir = MakeScratchDir("engine_full_disk");
    // 80 s of a still picture: small frames, but so many that the index at
    // the end of the file fills more than a page of the disk. With room for
    // everything before the index, writing the index fails.
    std::string still = dir + "/still.avi";
    ASSERT_TRUE(MakeMedia("-f lavfi -i color=c=gray:size=176x144:rate=15 -t 80 -c:v mpeg4", still));
    JobRequest roomy;
    roomy.inputPath = ToWindowsPath(still);
    roomy.outputPath = ToWindowsPath(dir + "/roomy.3gp");
    ASSERT_EQ(RunJob(roomy).doneMessages, 1);
    std::string written = ReadFileBytes(dir + "/roomy.3gp");
    size_t index = written.rfind("moov");
    ASSERT_NE(index, std::string::npos);
    index -= 4;
    ASSERT_GT(written.size() - index, 4096u);
    ASSERT_LT(index, 65536u - 4096);
    size_t pagesBeforeIndex = (index + 4095) / 4096;

    std::vector<std::string> large = Job(ToWindowsPath(in.avi), "", 13, 352, 288);
    large[6] = "1000000"; // about 500 KB of video
    struct Case {
        std::string name;
        std::vector<std::string> job;
        size_t filler; // bytes taken on the 64 KiB disk before the job
    } cases[] = {
        {"header", Job(ToWindowsPath(in.wav), ""), 65536},
        {"packets", large, 0},
        {"index", Job(ToWindowsPath(still), ""), 65536 - 4096 * pagesBeforeIndex},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmallDisk disk(c.name);
        if (!disk.mounted())
            GTEST_SKIP() << "mounting a tmpfs needs root";
        RunCommand("head -c " + std::to_string(c.filler) + " /dev/zero > " + ShellQuote(disk.dir() + "/filler"));
        c.job[1] = ToWindowsPath(disk.dir() + "/out.3gp");
        ExpectFatal(c.job, "disk_" + c.name, "Could not write '" + c.job[1] + "'");
    }
}

// Each job opens its input with what the previous jobs of the process left in
// the engine state, before it takes its own settings.
TEST(Job, StateCarriesOverBetweenConversions)
{
    const Inputs& in = TestInputs();
    std::string dir = MakeScratchDir("engine_carry");
    std::vector<std::string> args;
    for (auto job : {Job(ToWindowsPath(in.avi), ToWindowsPath(dir + "/1.3gp"), 13, 176, 144, 15),
                     Job(ToWindowsPath(in.mjpeg), ToWindowsPath(dir + "/2.3gp"), 13, 176, 144, 12),
                     Job(ToWindowsPath(in.wav), ToWindowsPath(dir + "/3.3gp"), 5, 352, 288, 10),
                     Job(ToWindowsPath(in.wav), ToWindowsPath(dir + "/4.3gp"), 13, 128, 96, 8)})
        args.insert(args.end(), job.begin(), job.end());
    ChildRun run = RunChild(args, "carry");
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.boxText, "");

    std::vector<std::string> params;
    size_t pos = 0;
    while ((pos = run.log.find("params ", pos)) != std::string::npos) {
        size_t end = run.log.find('\n', pos);
        params.push_back(run.log.substr(pos + 7, end - pos - 7));
        pos = end;
    }
    int yuvj444 = av_get_pix_fmt("yuvj444p");
    std::vector<std::string> expected = {
        "timebase=1/25 size=0x0 pixfmt=-1 rate=8000 channels=1 vcodec=0 acodec=0",
        "timebase=1/15 size=176x144 pixfmt=0 rate=8000 channels=1 vcodec=0 acodec=0",
        // The video-only input left the audio codec unused.
        "timebase=1/12 size=176x144 pixfmt=" + std::to_string(yuvj444) + " rate=8000 channels=1 vcodec=0 acodec=73728",
        // The audio-only input left the video codec unused and the pixel format as it was.
        "timebase=1/10 size=352x288 pixfmt=" + std::to_string(yuvj444) + " rate=8000 channels=1 vcodec=5 acodec=0",
    };
    EXPECT_EQ(params, expected);
    size_t doneCount = 0;
    for (pos = 0; (pos = run.log.find("done 1", pos)) != std::string::npos; ++pos)
        ++doneCount;
    EXPECT_EQ(doneCount, 4u) << run.log;
}

// ---- Rules of the transcode, on plain numbers ----

TEST(Rules, RepeatCountKeepsTheOutputOnTheInputClock)
{
    struct Case {
        double delta;
        int count;
    } cases[] = {{0, 1}, {1.1, 1}, {1.2, 2}, {2.0, 2}, {2.5, 3}, {-1.1, 1}, {-1.2, 0}, {-5, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(engine::RepeatCount(c.delta), c.count) << c.delta;

    AVRational fifteen = {1, 15};
    // A first picture at 1 s becomes 15 frames; after one frame at 0 s, a
    // picture at 9 s fills the gap with 134.
    EXPECT_DOUBLE_EQ(engine::SyncDelta(1000000, fifteen, 0), 15.0);
    EXPECT_EQ(engine::RepeatCount(engine::SyncDelta(1000000, fifteen, 0)), 15);
    EXPECT_EQ(engine::RepeatCount(engine::SyncDelta(9000000, fifteen, 1)), 134);
    EXPECT_EQ(engine::RepeatCount(3e9), 3000000000LL);
}

// A picture more than 10 s away from the next output position is placed
// there, and the stream's later pictures follow on from it, as after a jump
// within a stream; up to 10 s the gap is filled or the picture dropped as
// always.
TEST(Rules, PictureFarFromTheOutputClockIsADiscontinuity)
{
    AVCodecContext* encoder = avcodec_alloc_context3(nullptr);
    encoder->time_base = AVRational{1, 15};
    struct Case {
        int64_t position, correction, syncTime;
        int64_t frames, correctionAfter;
    } cases[] = {
        {0, 0, 10000000, 150, 0},                  // exactly 10 s: filled
        {30, 0, 12000000, 150, 0},                 // at 2 s, 10 s ahead
        {0, 0, 10000001, 1, 10000001},
        {0, 0, 20000000000, 1, 20000000000},       // 20,000 s
        {1, 20000000000, 20000066667, 1, 20000000000}, // the next picture follows
        {15, 0, 200000000000000, 1, 199999999000000}, // 2x10^8 s: no overflow
        {151, 0, 0, 1, -10066667},                 // just over 10 s behind
        {150, 0, 8000000, 0, 0},                   // 2 s behind: dropped
    };
    for (const Case& c : cases) {
        engine::OutputStreamState ost{};
        ost.encoder = encoder;
        ost.outputPosition = c.position;
        ost.syncCorrection = c.correction;
        EXPECT_EQ(engine::FramesForPicture(ost, c.syncTime), c.frames) << c.syncTime;
        EXPECT_EQ(ost.syncCorrection, c.correctionAfter) << c.syncTime;
    }
    avcodec_free_context(&encoder);
}

TEST(Rules, DiscontinuityProgressAndDurations)
{
    EXPECT_EQ(engine::DiscontinuityDelta(10000000, 0), 0);
    EXPECT_EQ(engine::DiscontinuityDelta(10000001, 0), 10000001);
    EXPECT_EQ(engine::DiscontinuityDelta(0, 20000000), -20000000);
    EXPECT_EQ(engine::DiscontinuityDelta(5000000, 14000000), 0);

    struct Progress {
        int64_t position;
        double total;
        int percent;
    } progress[] = {{29, 100, 28}, {7, 10, 70}, {0, 4, 0}, {5, 4, 125}, {3, 0, 0}};
    for (const Progress& p : progress)
        EXPECT_EQ(engine::ProgressPercent(p.position, p.total), p.percent) << p.position << "/" << p.total;
    EXPECT_EQ(engine::WholeSeconds(3999, AVRational{1, 1000}), 3);
    EXPECT_EQ(engine::WholeSeconds(100, AVRational{1, 25}), 4);

    EXPECT_EQ(engine::FrameDurationMicroseconds(AVRational{30000, 1001}), 33366);
    EXPECT_EQ(engine::FrameDurationMicroseconds(AVRational{0, 1}), 0);
    EXPECT_EQ(engine::SampleBytesDuration(4608, 44100, 2), 26122);
    EXPECT_EQ(engine::SampleBytesDuration(320, 8000, 1), 20000);
    EXPECT_EQ(engine::SampleBytesDuration(320, 0, 1), 0);
}

// ---- The audio path on an open AMR-NB encoder ----

namespace {

// An AMR-NB output stream with its encoder open and the file header written,
// fed by hand.
class AudioPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string dir = MakeScratchDir("engine_audio_path");
        std::string wav = dir + "/mono8k.wav";
        ASSERT_TRUE(MakeMedia("-f lavfi -i sine=sample_rate=8000 -t 1 -ac 1", wav));
        OpenJob(wav, dir + "/out.3gp", MakeSettings(13, 176, 144, 15));
        ASSERT_EQ(engine::outputContext->nb_streams, 1u);
        ost_.encoder = engine::outputEncoders[0];
        ost_.stream = engine::outputContext->streams[0];
        ASSERT_EQ(avcodec_open2(ost_.encoder, avcodec_find_encoder(ost_.encoder->codec_id), nullptr), 0);
        ASSERT_EQ(ost_.encoder->frame_size, 160);
        ASSERT_GE(avformat_write_header(engine::outputContext, nullptr), 0);
        ost_.sampleFifo = av_fifo_alloc2(engine::SAMPLE_FIFO_SIZE, 1, 0);
        ost_.encodePicture = av_frame_alloc();
        ost_.packet = av_packet_alloc();
    }
    void TearDown() override
    {
        av_write_trailer(engine::outputContext);
        avcodec_close(ost_.encoder);
        av_fifo_freep2(&ost_.sampleFifo);
        av_frame_free(&ost_.encodePicture);
        av_packet_free(&ost_.packet);
        swr_free(&ost_.resampler);
        engine::CloseJobFiles();
    }
    void Feed(int bytes)
    {
        std::vector<uint8_t> samples(bytes, 0x11);
        engine::EncodeAudioChunk(engine::outputContext, &ost_, nullptr, samples.data(), bytes);
    }
    int64_t FramesEncoded() const { return ost_.outputPosition / 160; }
    size_t Queued() const { return av_fifo_can_read(ost_.sampleFifo); }

    engine::OutputStreamState ost_{};
};

} // namespace

TEST_F(AudioPath, WholeFramesAreEncodedAndTheRestWaits)
{
    // Chunks of 100 samples: the second one completes a frame.
    Feed(200);
    EXPECT_EQ(FramesEncoded(), 0);
    EXPECT_EQ(Queued(), 200u);
    Feed(200);
    EXPECT_EQ(FramesEncoded(), 1);
    EXPECT_EQ(Queued(), 80u);
    Feed(240);
    EXPECT_EQ(FramesEncoded(), 2);
    EXPECT_EQ(Queued(), 0u);
    Feed(1600);
    EXPECT_EQ(FramesEncoded(), 7);
    EXPECT_EQ(Queued(), 0u);
    EXPECT_GT(ost_.muxedEnd, 0);
}

TEST_F(AudioPath, ChunkLargerThanTheQueueGoesThroughInParts)
{
    Feed(300000);
    EXPECT_EQ(FramesEncoded(), 300000 / 320);
    EXPECT_EQ(Queued(), 300000u % 320);
}

TEST_F(AudioPath, ResampledChunkLargerThanTheBuffersGoesThroughInParts)
{
    // 4000 Hz in, 8000 Hz out: the chunk doubles while it is converted.
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    ASSERT_GE(swr_alloc_set_opts2(&ost_.resampler, &mono, AV_SAMPLE_FMT_S16, 8000, &mono, AV_SAMPLE_FMT_S16, 4000,
                                  0, nullptr), 0);
    ASSERT_GE(swr_init(ost_.resampler), 0);
    ost_.resamplingNeeded = 1;
    ost_.resamplerInputChannels = 1;
    Feed(200000); // 100000 samples in, about 200000 out: 400000 bytes
    int64_t samplesOut = ost_.outputPosition + static_cast<int64_t>(Queued()) / 2;
    EXPECT_GT(samplesOut, 199000);
    EXPECT_LE(samplesOut, 200000);
    EXPECT_LT(Queued(), 320u);
}

// ---- Whole conversions through the worker thread, checked with ffprobe ----

namespace {

double Number(const std::map<std::string, std::string>& m, const std::string& key)
{
    auto it = m.find(key);
    return it == m.end() ? -1 : atof(it->second.c_str());
}

std::string Text(const std::map<std::string, std::string>& m, const std::string& key)
{
    auto it = m.find(key);
    return it == m.end() ? "" : it->second;
}

// Two 2-second transport streams of a lavfi video source and a tone, back to
// back, the second one stamped 30 s later. Returns the file ("" on failure).
std::string MakeJumpingStream(const std::string& base, const std::string& source, const std::string& videoArgs)
{
    const std::string args = "-f lavfi -i " + source + "=size=320x240:rate=25 -f lavfi -i sine=sample_rate=44100 "
                             "-t 2 -c:a mp2 " + videoArgs;
    if (!MakeMedia(args, base + "_a.ts") || !MakeMedia(args + " -output_ts_offset 30", base + "_b.ts"))
        return "";
    WriteFileBytes(base + ".ts", ReadFileBytes(base + "_a.ts") + ReadFileBytes(base + "_b.ts"));
    return base + ".ts";
}

struct ConversionCase {
    std::string input;
    int codec, width, height, fps;
    bool video, audio;
    double inputDuration;      // playing time in seconds; < 0: only check that it was written
    int lastProgress = -1;     // -1: about 100
    std::string displayAspect; // ffprobe's display_aspect_ratio of the video; "": not checked
};

// Converts each input through the worker thread and checks the 3GP file
// with ffprobe and by decoding it whole.
void CheckConversions(const std::vector<ConversionCase>& cases, const std::string& dir)
{
    int n = 0;
    for (const ConversionCase& c : cases) {
        std::string output = dir + "/out" + std::to_string(n++) + ".3gp";
        SCOPED_TRACE(c.input + " -> " + output);
        JobRequest r;
        r.inputPath = ToWindowsPath(c.input);
        r.outputPath = ToWindowsPath(output);
        r.videoCodec = c.codec;
        r.width = c.width;
        r.height = c.height;
        r.frameRate = c.fps;
        JobOutcome o = RunJob(r);
        EXPECT_EQ(o.doneMessages, 1);
        EXPECT_EQ(o.threadExitCode, 0u);
        ASSERT_FALSE(o.progress.empty());
        // Each message carries a new percentage, and the bar never goes back.
        for (size_t i = 1; i < o.progress.size(); ++i)
            ASSERT_GT(o.progress[i], o.progress[i - 1]) << "at message " << i;

        ProbeResult p = Probe(output);
        ASSERT_TRUE(p.ok);
        EXPECT_NE(Text(p.format, "tags.major_brand").find("3g"), std::string::npos);
        ASSERT_EQ(p.streams.size(), size_t(c.video) + size_t(c.audio));
        double frame = 1.0 / c.fps;
        if (c.video) {
            const StreamInfo& v = p.streams[0];
            EXPECT_EQ(Text(v, "codec_name"), c.codec == 13 ? "mpeg4" : "h263");
            EXPECT_EQ(Number(v, "width"), c.width);
            EXPECT_EQ(Number(v, "height"), c.height);
            EXPECT_EQ(Text(v, "r_frame_rate"), std::to_string(c.fps) + "/1");
            EXPECT_EQ(Text(v, "pix_fmt"), "yuv420p");
            if (c.inputDuration > 0) {
                EXPECT_NEAR(Number(v, "duration"), c.inputDuration, frame + 0.001);
            }
            if (!c.displayAspect.empty()) {
                EXPECT_EQ(Text(v, "display_aspect_ratio"), c.displayAspect);
            }
            EXPECT_GT(CountPackets(output, "v:0"), 0);
        }
        if (c.audio) {
            const StreamInfo& a = p.streams.back();
            EXPECT_EQ(Text(a, "codec_name"), "amr_nb");
            EXPECT_EQ(Number(a, "sample_rate"), 8000);
            EXPECT_EQ(Number(a, "channels"), 1);
            if (c.inputDuration > 0) {
                EXPECT_NEAR(Number(a, "duration"), c.inputDuration, 0.05);
            }
        }
        if (c.inputDuration > 0) {
            // At most a few times the chosen bit rates.
            EXPECT_LT(ReadFileBytes(output).size(), 40000 * c.inputDuration + 50000);
        }
        if (c.lastProgress >= 0) {
            EXPECT_EQ(o.progress.back(), c.lastProgress);
        } else if (c.inputDuration > 0) {
            EXPECT_NEAR(o.progress.back(), 100, 100 / c.inputDuration + 1);
        }
        // The whole file decodes without an error.
        CommandResult decode = RunCommand("ffmpeg -nostdin -v error -i " + ShellQuote(output) + " -f null -");
        EXPECT_EQ(decode.exitCode, 0);
        EXPECT_EQ(decode.output, "");
    }
}

} // namespace

TEST(Conversion, EverydayFilesBecome3gp)
{
    const Inputs& in = TestInputs();
    std::string dir = MakeScratchDir("engine_conversions");
    std::string mpg = dir + "/mpeg2.mpg";
    ASSERT_TRUE(MakeMedia("-f lavfi -i testsrc=size=352x288:rate=25 -f lavfi -i sine=sample_rate=48000 -t 3 "
                          "-c:v mpeg2video -c:a mp2 -f vob",
                          mpg));
    std::string mpeg1 = dir + "/mpeg1.mpg";
    ASSERT_TRUE(MakeMedia("-f lavfi -i testsrc=size=320x240:rate=25 -f lavfi -i sine=sample_rate=44100 -t 2 "
                          "-c:v mpeg1video -c:a mp2 -f mpeg",
                          mpeg1));
    // The output closes the 30 s gap of this input instead of filling it.
    std::string jump = MakeJumpingStream(dir + "/jump", "testsrc", "-c:v mpeg2video");
    ASSERT_FALSE(jump.empty());
    // 5.1 audio first, a second audio track and subtitles that feed nothing.
    std::string multi = dir + "/multi.mkv";
    WriteFileBytes(dir + "/s.srt", "1\n00:00:00,000 --> 00:00:01,000\nhello\n");
    ASSERT_TRUE(MakeMedia("-f lavfi -i testsrc=size=320x240:rate=25 -f lavfi -i sine=sample_rate=48000 "
                          "-f lavfi -i sine=frequency=300:sample_rate=22050 -i " + ShellQuote(dir + "/s.srt") +
                          " -t 2 -map 0 -map 1 -map 2 -map 3 -c:v mpeg4 -c:a:0 aac -ac:a:0 6 -c:a:1 libmp3lame "
                          "-ac:a:1 2 -c:s srt",
                          multi));
    std::string truncated = dir + "/truncated.avi";
    std::string whole = ReadFileBytes(in.avi);
    WriteFileBytes(truncated, whole.substr(0, whole.size() / 2 + 777));

    CheckConversions({
        {in.avi, 13, 176, 144, 15, true, true, 4},
        {in.avi, 5, 176, 144, 10, true, true, 4},
        {in.mov, 5, 176, 144, 12, true, true, 3},
        {mpg, 13, 352, 288, 12, true, true, 3},
        {mpeg1, 13, 128, 96, 8, true, true, 2},
        {in.wav, 13, 176, 144, 15, false, true, 2},
        {in.mjpeg, 5, 176, 144, 8, true, false, 1},
        // Progress compares with the first stream's duration: 32 s here.
        {jump, 13, 176, 144, 15, true, true, 4, 12},
        // The Matroska streams state no duration: the file's counts.
        {multi, 13, 176, 144, 10, true, true, 2},
        {truncated, 13, 176, 144, 15, true, true, -1},
    }, dir);
}

// Files that once lost their video, their audio, their aspect or their
// progress: one stream stamped hours after the other, audio at a few hertz,
// and WebM, whose streams state neither their aspect nor their duration.
TEST(Conversion, OffsetsLowRatesAndWebmKeepWhatTheyHold)
{
    std::string dir = MakeScratchDir("engine_unusual");
    const std::string fiveSeconds = "-f lavfi -i sine=sample_rate=44100:duration=5 -itsoffset OFFSET "
                                    "-f lavfi -i testsrc=size=320x240:rate=25:duration=5 -map 0 -map 1 ";
    auto offset = [&](const std::string& seconds, const std::string& codecs, const std::string& name) {
        std::string args = fiveSeconds;
        args.replace(args.find("OFFSET"), 6, seconds);
        std::string path = dir + "/" + name;
        EXPECT_TRUE(MakeMedia(args + codecs, path));
        return path;
    };
    std::string late = offset("20000", "-c:v mpeg4 -c:a libmp3lame", "late.mkv");
    std::string later = offset("200000000", "-c:v mpeg4 -c:a libmp3lame", "later.mkv");
    std::string lateTs = offset("20000", "-c:v mpeg2video -c:a mp2", "late.ts");
    std::vector<std::string> lowRates;
    for (const char* rate : {"1:duration=100", "2:duration=667", "3:duration=100"}) {
        lowRates.push_back(dir + "/rate" + std::string(rate, 1) + ".wav");
        ASSERT_TRUE(MakeMedia(std::string("-f lavfi -i sine=frequency=0.01:sample_rate=") + rate, lowRates.back()));
    }
    // 16:9 only in the container: VP8 states no aspect of its own.
    std::string webm = dir + "/wide.webm";
    ASSERT_TRUE(MakeMedia("-f lavfi -i testsrc=size=640x360:rate=25 -f lavfi -i sine=sample_rate=48000 -t 20 "
                          "-c:v libvpx -deadline realtime -cpu-used 8 -b:v 300k -c:a libvorbis",
                          webm));
    // No duration at all: 0 with every progress message.
    std::string elementary = dir + "/video.m2v";
    ASSERT_TRUE(MakeMedia("-f lavfi -i testsrc=size=320x240:rate=25 -t 3 -c:v mpeg2video", elementary));

    CheckConversions({
        // Progress is measured against the whole file (20,005 s) in Matroska
        // and against the 4.99 s of the first (audio) stream in MPEG-TS.
        {late, 13, 176, 144, 15, true, true, 5, 0},
        {later, 13, 176, 144, 15, true, true, 5, 0},
        {lateTs, 13, 176, 144, 15, true, true, 5, 125},
        {lowRates[0], 13, 176, 144, 15, false, true, 100},
        {lowRates[1], 13, 176, 144, 15, false, true, 667},
        {lowRates[2], 13, 176, 144, 15, false, true, 100},
        {webm, 13, 176, 144, 15, true, true, 20, -1, "16:9"},
        {elementary, 13, 176, 144, 15, true, false, 3, 0},
    }, dir);
}

// Paths arrive in the system's ANSI code page, as the dialog hands them over.
TEST(Conversion, PathsWithAccentedLetters)
{
    const Inputs& in = TestInputs();
    std::string dir = MakeScratchDir("engine_accents") + "/Vidéos d'été";
    RunCommand("mkdir -p " + ShellQuote(dir));
    std::string input = dir + "/chanson à écouter.wav";
    WriteFileBytes(input, ReadFileBytes(in.wav));
    std::string output = dir + "/résultat.3gp";

    auto ansi = [](const std::string& utf8) {
        WCHAR wide[1024];
        int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide, 1024);
        char bytes[2048];
        BOOL lossy = FALSE;
        int m = WideCharToMultiByte(CP_ACP, 0, wide, n, bytes, sizeof bytes, nullptr, &lossy);
        return (m > 0 && !lossy) ? std::string(bytes) : std::string();
    };
    JobRequest r;
    r.inputPath = ansi(ToWindowsPath(input));
    r.outputPath = ansi(ToWindowsPath(output));
    if (r.inputPath.empty() || r.outputPath.empty())
        GTEST_SKIP() << "the ANSI code page has no accented letters";
    JobOutcome o = RunJob(r);
    EXPECT_EQ(o.doneMessages, 1);
    ProbeResult p = Probe(output);
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.streams.size(), 1u);
    EXPECT_EQ(Text(p.streams[0], "codec_name"), "amr_nb");
}

// A message only when the percentage changes: the bar takes every step it
// would take with a message per packet, each once, and ends full also when
// the decoder gave its last pictures only at the end of the input.
TEST(Conversion, ProgressOnlyWhenThePercentageChanges)
{
    const Inputs& in = TestInputs();
    std::string dir = MakeScratchDir("engine_progress");
    // Two minutes of audio alone: some 1900 packets, each of which used to
    // be followed by a message.
    std::string longAudio = dir + "/two_minutes.wav";
    ASSERT_TRUE(MakeMedia("-f lavfi -i sine=frequency=440:sample_rate=8000 -t 120 -ac 1", longAudio));
    struct Case {
        std::string input;
        std::vector<int> progress; // empty: every step from 0 to 99, none twice
    } cases[] = {
        {in.avi, {0, 25, 50, 75, 100}},
        {in.mov, {0, 33, 66, 100}},
        {longAudio, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        JobRequest r;
        r.inputPath = ToWindowsPath(c.input);
        r.outputPath = ToWindowsPath(dir + "/out" + std::to_string(n++) + ".3gp");
        JobOutcome o = RunJob(r);
        EXPECT_EQ(o.doneMessages, 1);
        if (!c.progress.empty()) {
            EXPECT_EQ(o.progress, c.progress);
            continue;
        }
        // Whole seconds over 120: each percentage the bar can show once.
        ASSERT_FALSE(o.progress.empty());
        EXPECT_EQ(o.progress.front(), 0);
        EXPECT_GE(o.progress.back(), 99);
        EXPECT_GE(o.progress.size(), 80u);
        EXPECT_LE(o.progress.size(), 101u);
        for (size_t i = 1; i < o.progress.size(); ++i)
            ASSERT_GT(o.progress[i], o.progress[i - 1]) << "at message " << i;
    }
}

namespace {

// The mean brightness of each picture of a file's video, in order.
std::vector<int> PictureBrightness(const std::string& path)
{
    CommandResult r = RunCommand("ffmpeg -nostdin -v error -i " + ShellQuote(path) +
                                 " -map 0:v -vsync 0 -vf scale=1:1,format=gray -f rawvideo -");
    std::vector<int> values;
    if (r.exitCode == 0)
        for (unsigned char c : r.output)
            values.push_back(c);
    return values;
}

int FirstBrightPicture(const std::string& path)
{
    std::vector<int> brightness = PictureBrightness(path);
    for (size_t i = 0; i < brightness.size(); ++i)
        if (brightness[i] > 128)
            return static_cast<int>(i);
    return -1;
}

// Checksums of the video packets of a file, in order.
std::vector<std::string> VideoPacketSums(const std::string& path)
{
    CommandResult r = RunCommand("ffmpeg -nostdin -v error -i " + ShellQuote(path) +
                                 " -map 0:v -c copy -f framemd5 - | grep -v '^#'");
    std::vector<std::string> sums;
    for (size_t at = 0, end; (end = r.output.find('\n', at)) != std::string::npos; at = end + 1)
        sums.push_back(r.output.substr(at, end - at));
    return sums;
}

// Index of the first element where two lists differ, -1 when they are equal.
int FirstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    for (size_t i = 0; i < a.size() || i < b.size(); ++i)
        if (i >= a.size() || i >= b.size() || a[i] != b[i])
            return static_cast<int>(i);
    return -1;
}

int CountPictures(const std::string& path, char type)
{
    CommandResult r = RunCommand("ffprobe -v error -select_streams v -show_entries frame=pict_type -of csv=p=0 " +
                                 ShellQuote(path));
    return static_cast<int>(std::count(r.output.begin(), r.output.end(), type));
}

} // namespace

// Decoders that work on several pictures at once give each picture out some
// packets after its own. Each still lands where its own time stamp puts it:
// the output is the one a single decoding thread gives, and a scene cut lands
// where the ffmpeg command puts it, or nearer its time in the source.
TEST(Conversion, ThreadedDecodingPlacesEachPictureByItsOwnTime)
{
    std::string dir = MakeScratchDir("engine_threads");
    // A dark scene, then from 2.12 s (picture 53 at 25 fps) a bright one.
    const std::string scenes =
        "-f lavfi -i testsrc2=size=320x240:rate=25:duration=2.12 "
        "-f lavfi -i testsrc2=size=320x240:rate=25:duration=1.88 "
        "-filter_complex '[0]lutyuv=y=val*0.3[a];[1]lutyuv=y=128+val/2[b];[a][b]concat=n=2:v=1:a=0' ";
    const double cutSeconds = 2.12;
    std::string h264 = dir + "/cut_h264.mp4";
    ASSERT_TRUE(MakeMedia(scenes + "-c:v libx264 -bf 3 -x264-params b-adapt=0 -pix_fmt yuv420p", h264));
    std::string mpeg4 = dir + "/cut_mpeg4.avi";
    ASSERT_TRUE(MakeMedia(scenes + "-c:v mpeg4 -bf 2 -q:v 5", mpeg4));
    // H.264 whose time stamps jump: pictures read before the jump come out
    // of the decoder after it.
    std::string jump =
        MakeJumpingStream(dir + "/jump_h264", "testsrc2", "-c:v libx264 -bf 3 -x264-params b-adapt=0 -pix_fmt yuv420p");
    ASSERT_FALSE(jump.empty());

    struct Case {
        std::string input;
        bool sceneCut;
    } cases[] = {{h264, true}, {mpeg4, true}, {jump, false}};
    const double frame = 1.0 / 15;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        ASSERT_GT(CountPictures(c.input, 'B'), 0) << "the input has B-frames";
        std::string threaded = c.input + ".threads.3gp", single = c.input + ".single.3gp";
        JobRequest r;
        r.inputPath = ToWindowsPath(c.input);
        r.outputPath = ToWindowsPath(threaded);
        EXPECT_EQ(RunJob(r).doneMessages, 1);
        engine::decoderThreadCount = 1;
        r.outputPath = ToWindowsPath(single);
        EXPECT_EQ(RunJob(r).doneMessages, 1);
        engine::decoderThreadCount = 0;

        ProbeResult pt = Probe(threaded), ps = Probe(single);
        ASSERT_TRUE(pt.ok && ps.ok);
        EXPECT_NEAR(CountPackets(threaded, "v:0"), CountPackets(single, "v:0"), 1);
        EXPECT_NEAR(Number(pt.streams[0], "duration"), Number(ps.streams[0], "duration"), frame + 0.001);
        std::vector<std::string> sums = VideoPacketSums(threaded);
        EXPECT_FALSE(sums.empty());
        EXPECT_EQ(FirstDifference(sums, VideoPacketSums(single)), -1) << "first packet of other pictures";

        if (c.sceneCut) {
            std::string reference = c.input + ".ffmpeg.3gp";
            CommandResult f = RunCommand("ffmpeg -nostdin -y -v error -i " + ShellQuote(c.input) +
                                         " -c:v mpeg4 -b:v 64000 -r 15 -s 176x144 -f 3gp " + ShellQuote(reference));
            ASSERT_EQ(f.exitCode, 0) << f.output;
            int ours = FirstBrightPicture(threaded), theirs = FirstBrightPicture(reference);
            ASSERT_GT(ours, 0);
            ASSERT_GT(theirs, 0);
            EXPECT_TRUE(ours == theirs || std::fabs(ours * frame - cutSeconds) < std::fabs(theirs * frame - cutSeconds))
                << "the cut at output frame " << ours << ", ffmpeg puts it at " << theirs;
        }
    }
}

namespace {

// Win32 threads of this process.
int ThreadCount()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId())
            count++;
    CloseHandle(snapshot);
    return count;
}

} // namespace

// Audio encoded on a thread of its own gives the file, byte for byte, and
// the progress messages that encoding on the worker gives.
TEST(Conversion, AudioEncoderThreadChangesNothing)
{
    const Inputs& in = TestInputs();
    std::string dir = MakeScratchDir("engine_audio_thread");
    // Packets of 2 s each (2048 samples at 1 kHz), 100 frames when
    // resampled: the queue fills within every packet, and the position
    // after a packet passes one or two whole seconds.
    std::string longAudio = dir + "/rate1000.wav";
    ASSERT_TRUE(MakeMedia("-f lavfi -i sine=frequency=100:sample_rate=1000 -t 60 -ac 1", longAudio));
    // Audio that ends long before the video: the muxer then gives out video
    // alone, so which audio packets it holds at each step shapes the file.
    std::string earlyEnd = dir + "/audio_ends_early.mkv";
    ASSERT_TRUE(MakeMedia("-f lavfi -i testsrc=size=320x240:rate=25:duration=20 -f lavfi -i sine=sample_rate=44100:"
                          "duration=3 -c:v mpeg4 -c:a libmp3lame",
                          earlyEnd));
    // A few hertz: one decoded chunk becomes thousands of frames.
    std::string lowRate = dir + "/rate2.wav";
    ASSERT_TRUE(MakeMedia("-f lavfi -i sine=frequency=0.01:sample_rate=2:duration=100", lowRate));

    for (const std::string& input : {in.avi, in.mov, longAudio, earlyEnd, lowRate}) {
        SCOPED_TRACE(input);
        JobRequest r;
        r.inputPath = ToWindowsPath(input);
        r.outputPath = ToWindowsPath(input + ".threaded.3gp");
        JobOutcome threaded = RunJob(r);
        engine::encodeAudioOnThread = 0;
        r.outputPath = ToWindowsPath(input + ".worker.3gp");
        JobOutcome worker = RunJob(r);
        engine::encodeAudioOnThread = 1;
        EXPECT_EQ(threaded.doneMessages, 1);
        EXPECT_EQ(threaded.progress, worker.progress);
        std::string bytes = ReadFileBytes(input + ".threaded.3gp");
        EXPECT_GT(bytes.size(), 1000u);
        EXPECT_TRUE(bytes == ReadFileBytes(input + ".worker.3gp")) << "the files differ";
    }
}

// A run that ends early, here at a header the muxer refuses (a 3GP file
// cannot go to a pipe), ends its audio encoder thread as well.
TEST(Job, RunEndedEarlyLeavesNoThreadBehind)
{
    const Inputs& in = TestInputs();
    int threadsBefore = ThreadCount();
    engine::OpenInputFile(ToWindowsPath(in.wav).c_str());
    engine::TakeSettings(MakeSettings(13, 176, 144, 15));
    engine::OpenOutputFile("-");
    engine::runFailureText = nullptr;
    EXPECT_EQ(engine::RunTranscode(engine::outputContext, engine::inputContext), -12);
    EXPECT_STREQ(engine::runFailureText, "Could not write header for output file #0 (incorrect codec parameters ?)");
    EXPECT_EQ(ThreadCount(), threadsBefore);
    engine::CloseJobFiles();
}
