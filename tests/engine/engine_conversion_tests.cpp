// Whole conversions through the worker thread, checked with ffprobe and by
// decoding the 3GP file, and the progress messages they send.
#include "gtest_win.h"

#include "engine_test_inputs.h"
#include "job_harness.h"
#include "media.h"

#include <vector>

using namespace enginetest;
using namespace testsupport;

namespace {

struct ConversionCase {
    std::string input;
    int codec, width, height, fps;
    bool video, audio;
    double inputDuration;      // playing time in seconds; < 0: only check that it was written
    std::string displayAspect; // ffprobe's display_aspect_ratio of the video; "": not checked
    double videoDuration = -1; // when the video lasts otherwise than the input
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
        // Each message carries a new percentage, and the bar never goes back;
        // it ends full, never beyond, as the whole input was read.
        for (size_t i = 1; i < o.progress.size(); ++i)
            ASSERT_GT(o.progress[i], o.progress[i - 1]) << "at message " << i;
        EXPECT_EQ(o.progress.back(), 100);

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
            // The last picture lasts its frame, and the output may run up
            // to a frame ahead of the input's clock.
            double duration = c.videoDuration > 0 ? c.videoDuration : c.inputDuration;
            if (duration > 0) {
                EXPECT_GE(Number(v, "duration"), duration - frame - 0.001);
                EXPECT_LE(Number(v, "duration"), duration + 2 * frame + 0.001);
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
    // The RoQ demuxer tells the end of a whole file with an I/O error.
    std::string roq = dir + "/clip.roq";
    ASSERT_TRUE(MakeMedia("-f lavfi -i testsrc=size=256x256:rate=30 -f lavfi -i sine=sample_rate=22050 -t 2 "
                          "-c:v roqvideo -c:a roq_dpcm -f roq",
                          roq));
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
        {jump, 13, 176, 144, 15, true, true, 4},
        // The Matroska streams state no duration: the file's counts. Its
        // sound begins at 0.029 s and ends at 2.05 s.
        {multi, 13, 176, 144, 10, true, true, 2.05},
        {roq, 13, 176, 144, 15, true, true, 2},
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
    // No duration at all: 0 with every progress message until the end.
    std::string elementary = dir + "/video.m2v";
    ASSERT_TRUE(MakeMedia("-f lavfi -i testsrc=size=320x240:rate=25 -t 3 -c:v mpeg2video", elementary));

    CheckConversions({
        // Matroska's dead time after the sound is closed up: the pictures
        // follow the sound; MPEG-TS closes up the whole jump.
        {late, 13, 176, 144, 15, true, true, 5, "", 10},
        {later, 13, 176, 144, 15, true, true, 5, "", 10},
        {lateTs, 13, 176, 144, 15, true, true, 5},
        {lowRates[0], 13, 176, 144, 15, false, true, 100},
        {lowRates[1], 13, 176, 144, 15, false, true, 667},
        {lowRates[2], 13, 176, 144, 15, false, true, 100},
        {webm, 13, 176, 144, 15, true, true, 20, "16:9"},
        {elementary, 13, 176, 144, 15, true, false, 3},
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

    JobRequest r;
    r.inputPath = ToAnsiCodePage(ToWindowsPath(input));
    r.outputPath = ToAnsiCodePage(ToWindowsPath(output));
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
// would take with a message per packet, each once. It measures the longest
// of the streams converted, never passes 100, and ends full when the whole
// input was read, also when the decoder gave its last pictures only at the
// end of the input or the input lasts under a second.
TEST(Conversion, ProgressOnlyWhenThePercentageChanges)
{
    const Inputs& in = TestInputs();
    std::string dir = MakeScratchDir("engine_progress");
    struct Case {
        std::string input;
        std::string args;          // ffmpeg's arguments that make it in the scratch folder; "": made already
        std::vector<int> progress; // empty: every step from 0 to 100, none twice
    } cases[] = {
        {in.avi, "", {0, 25, 50, 75, 100}},
        {in.mov, "", {0, 33, 66, 100}},
        // 2 s of sound as the first stream, 10 s of pictures beside it.
        {"short_sound_first.mp4",
         "-f lavfi -i sine=sample_rate=44100:duration=2 -f lavfi -i testsrc=size=320x240:rate=25:duration=10 "
         "-map 0 -map 1 -c:a aac -c:v mpeg4",
         {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
        {"ten_fps.avi", "-f lavfi -i testsrc=size=320x240:rate=10:duration=3 -c:v mpeg4", {0, 33, 66, 100}},
        {"one.gif", "-f lavfi -i testsrc=size=320x240:rate=1 -frames:v 1", {0, 100}},
        // Two minutes of audio alone: some 1900 packets, each of which used
        // to be followed by a message.
        {"two_minutes.wav", "-f lavfi -i sine=frequency=440:sample_rate=8000 -t 120 -ac 1", {}},
    };
    int n = 0;
    for (Case& c : cases) {
        if (!c.args.empty()) {
            c.input = dir + "/" + c.input;
            ASSERT_TRUE(MakeMedia(c.args, c.input));
        }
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
        EXPECT_EQ(o.progress.back(), 100);
        EXPECT_GE(o.progress.size(), 80u);
        EXPECT_LE(o.progress.size(), 101u);
        for (size_t i = 1; i < o.progress.size(); ++i)
            ASSERT_GT(o.progress[i], o.progress[i - 1]) << "at message " << i;
    }
}

namespace {

// The ffmpeg command's conversion with the dialog's defaults.
const std::string kFfmpegReferenceArgs = "-c:v mpeg4 -b:v 64000 -r 15 -s 176x144 -c:a libopencore_amrnb -ar 8000 "
                                         "-ac 1 -b:a 8000 -f 3gp";

// Converts with the dialog's defaults: MPEG-4, 176x144, 15 frames per second.
JobOutcome ConvertWithDefaults(const std::string& input, const std::string& output)
{
    JobRequest r;
    r.inputPath = ToWindowsPath(input);
    r.outputPath = ToWindowsPath(output);
    return RunJob(r);
}

} // namespace

// The last picture lasts its own duration, as its packet states it (a GIF's
// delay, an image's frame at 25 fps), at least one output frame: a single
// picture gives a video that decodes. Each video packet lasts one frame.
TEST(Conversion, LastPictureLastsItsOwnDuration)
{
    std::string dir = MakeScratchDir("engine_last_picture");
    struct Case {
        std::string name, args;
        int frames; // at 15 fps
    } cases[] = {
        {"one.gif", "-f lavfi -i testsrc=size=320x240:rate=1 -frames:v 1", 2},        // 0.1 s
        {"one.jpg", "-f lavfi -i testsrc=size=320x240:rate=1 -frames:v 1", 1},        // 0.04 s
        {"171.avi", "-f lavfi -i testsrc=size=176x144:rate=15 -frames:v 171 -c:v mpeg4", 171},
        {"last_1s.gif", "-f lavfi -i testsrc=size=176x144:rate=5 -t 2 -final_delay 100", 42}, // 1.8 s + 1 s
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string input = dir + "/" + c.name;
        ASSERT_TRUE(MakeMedia(c.args, input));
        std::string output = input + ".3gp";
        EXPECT_EQ(ConvertWithDefaults(input, output).doneMessages, 1);
        ProbeResult p = Probe(output);
        ASSERT_TRUE(p.ok);
        ASSERT_EQ(p.streams.size(), 1u);
        EXPECT_NEAR(Number(p.streams[0], "duration"), c.frames / 15.0, 0.001);
        EXPECT_EQ(CountDecodedPictures(output), c.frames);
    }
}

// Sound and picture stay together when the video starts late or pauses while
// the sound goes on: the pause is held on the picture before it, the late
// start filled with the first picture, so each picture of the input is shown
// at its own time. The
// Matroska file's video starts beyond the probe's window and the transport
// stream is cut before its first sequence header: the probe tells neither's
// picture format, and the scaler is set up for the first decoded picture.
TEST(Conversion, LateAndPausingVideoStaysWithTheSound)
{
    std::string dir = MakeScratchDir("engine_late_video");
    std::string late = dir + "/late12.mkv";
    ASSERT_TRUE(MakeMedia("-f lavfi -i sine=sample_rate=44100:duration=20 -itsoffset 12 "
                          "-f lavfi -i testsrc=size=320x240:rate=25:duration=8 -map 0 -map 1 -c:v mpeg4 "
                          "-c:a libmp3lame",
                          late));
    // A screen recorder's file: pictures 0-5 s and 20-25 s, sound throughout.
    std::string pause = dir + "/pause.mp4";
    ASSERT_TRUE(MakeMedia("-f lavfi -i testsrc=size=320x240:rate=25:duration=25 -f lavfi "
                          "-i sine=sample_rate=44100:duration=25 -vf " + ShellQuote("select='not(between(t,5,20))'") +
                          " -vsync vfr -c:v libx264 -pix_fmt yuv420p -c:a aac",
                          pause));
    // Sequence headers every 8 s; the first 1/16 of the file cut off.
    std::string whole = dir + "/whole.ts";
    ASSERT_TRUE(MakeMedia("-f lavfi -i testsrc=size=320x240:rate=25 -f lavfi -i sine=sample_rate=44100 -t 16 "
                          "-c:v mpeg2video -g 200 -bf 0 -c:a mp2 -f mpegts",
                          whole));
    std::string bytes = ReadFileBytes(whole);
    std::string cut = dir + "/cut.ts";
    WriteFileBytes(cut, bytes.substr(bytes.size() / 16 / 188 * 188));

    CheckConversions({
        {late, 13, 176, 144, 15, true, true, 20.03},
        {pause, 13, 176, 144, 15, true, true, 25.02},
        {cut, 13, 176, 144, 15, true, true, 15.14, "", 15.14},
    }, dir);
    // The cut stream's pictures are compared with ffmpeg's conversion: the
    // file itself cannot be decoded from a point after its sequence header.
    std::string cutByFfmpeg = dir + "/cut_ffmpeg.3gp";
    ASSERT_TRUE(MakeMedia("-i " + ShellQuote(cut) + " " + kFfmpegReferenceArgs, cutByFfmpeg));
    struct Shown {
        std::string reference;
        int output;
        std::vector<double> seconds; // times at which the input shows a picture
    } shown[] = {
        {late, 0, {12.5, 15, 19.5}},
        {pause, 1, {1, 4.5, 21.5, 24}},
        {cutByFfmpeg, 2, {8, 12}},
    };
    for (const Shown& s : shown) {
        for (double t : s.seconds) {
            SCOPED_TRACE(s.reference + " at " + std::to_string(t) + " s");
            double difference = PictureDifference(dir + "/out" + std::to_string(s.output) + ".3gp", s.reference, t);
            EXPECT_GE(difference, 0);
            EXPECT_LT(difference, 3);
        }
    }
}

// A phone's video whose display matrix turns its pictures comes out upright,
// as the ffmpeg command shows it, with the display aspect of the turned
// picture; other angles than quarter turns are kept as stored. The small
// source is turned before it is scaled, the large one after.
TEST(Conversion, TurnedVideoComesOutUpright)
{
    std::string dir = MakeScratchDir("engine_turned");
    struct Case {
        std::string size;
        double degrees;
        std::string displayAspect;
        bool upright; // ffmpeg turns it too
    } cases[] = {
        {"480x270", -90, "9:16", true}, {"320x240", 180, "4:3", true}, {"320x240", 90, "3:4", true},
        {"144x176", -90, "11:9", true}, {"320x240", -45, "4:3", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string input = dir + "/turned" + std::to_string(n++) + ".mp4";
        SCOPED_TRACE(input + " " + c.size + " turned " + std::to_string(c.degrees));
        ASSERT_TRUE(MakeTurnedVideo(input, c.size, c.degrees));
        std::string output = input + ".3gp";
        EXPECT_EQ(ConvertWithDefaults(input, output).doneMessages, 1);
        ProbeResult p = Probe(output);
        ASSERT_TRUE(p.ok);
        ASSERT_EQ(p.streams.size(), 2u);
        EXPECT_EQ(Text(p.streams[0], "display_aspect_ratio"), c.displayAspect);
        std::string byFfmpeg = input + ".ffmpeg.3gp";
        ASSERT_TRUE(MakeMedia(std::string(c.upright ? "" : "-noautorotate ") + "-i " + ShellQuote(input) + " " +
                                  kFfmpegReferenceArgs,
                              byFfmpeg));
        double difference = PictureDifference(output, byFfmpeg, 1);
        EXPECT_GE(difference, 0);
        EXPECT_LT(difference, 3);
    }
}

namespace {

// Moves an MP4's tags (its cover art) before its tracks, as some taggers
// write them: the cover is then the demuxer's first stream. False when the
// file has no tags.
bool MoveTagsBeforeTracks(const std::string& path)
{
    std::string bytes = ReadFileBytes(path);
    auto boxSize = [&](size_t at) {
        uint32_t size = 0;
        for (int i = 0; i < 4; ++i)
            size = size << 8 | static_cast<unsigned char>(bytes[at + i]);
        return static_cast<size_t>(size);
    };
    for (size_t at = 0; at + 8 <= bytes.size() && boxSize(at) >= 8; at += boxSize(at)) {
        if (bytes.compare(at + 4, 4, "moov") != 0)
            continue;
        std::string header, tags, rest;
        for (size_t child = at + 8; child + 8 <= at + boxSize(at) && boxSize(child) >= 8; child += boxSize(child)) {
            std::string box = bytes.substr(child, boxSize(child));
            std::string type = box.substr(4, 4);
            (type == "mvhd" ? header : type == "udta" ? tags : rest) += box;
        }
        if (tags.empty())
            return false;
        bytes.replace(at + 8, header.size() + tags.size() + rest.size(), header + tags + rest);
        WriteFileBytes(path, bytes);
        return true;
    }
    return false;
}

} // namespace

// The output takes the display aspect, pixel format and turn of the video it
// converts, not of another video stream of the input: cover art beside a
// 16:9 video, before or after it, is not the video; a second track turned by
// its matrix does not turn the first. A sound file whose only picture is its
// cover keeps that picture as its video.
TEST(Conversion, ShapeComesFromTheVideoThatIsConverted)
{
    std::string dir = MakeScratchDir("engine_shape");
    std::string cover = dir + "/cover.png";
    ASSERT_TRUE(MakeMedia("-f lavfi -i testsrc=size=300x300:rate=1 -frames:v 1", cover));
    const std::string coverArgs = " -i " + ShellQuote(cover) + " -map 0 -map 1 -c copy -c:v:1 png "
                                  "-disposition:v:1 attached_pic";
    std::string wide = dir + "/wide.mp4";
    ASSERT_TRUE(MakeMedia("-f lavfi -i testsrc=size=640x360:rate=25:duration=2 -f lavfi "
                          "-i sine=sample_rate=44100:duration=2 -c:v libx264 -pix_fmt yuv420p -c:a aac",
                          wide));
    std::string coverAfter = dir + "/cover_after.mp4";
    ASSERT_TRUE(MakeMedia("-i " + ShellQuote(wide) + coverArgs, coverAfter));
    std::string coverBefore = dir + "/cover_before.mp4";
    ASSERT_TRUE(MakeMedia("-i " + ShellQuote(wide) + coverArgs, coverBefore));
    ASSERT_TRUE(MoveTagsBeforeTracks(coverBefore));
    ProbeResult before = Probe(coverBefore);
    ASSERT_TRUE(before.ok);
    ASSERT_EQ(Text(before.streams[0], "codec_name"), "png") << "the cover is not the first stream";
    std::string song = dir + "/song.m4a";
    ASSERT_TRUE(MakeMedia("-f lavfi -i sine=sample_rate=44100:duration=2 -i " + ShellQuote(cover) +
                              " -map 0 -map 1 -c:a aac -c:v png -disposition:v:0 attached_pic",
                          song));

    // Two video tracks of other pictures (the sound after them); one of the
    // two is turned a quarter clockwise.
    std::string first = dir + "/first.mp4";
    ASSERT_TRUE(MakeMedia("-f lavfi -i testsrc=size=320x240:rate=25:duration=2 -f lavfi "
                          "-i sine=sample_rate=44100:duration=2 -c:v libx264 -pix_fmt yuv420p -c:a aac",
                          first));
    std::string firstTurned = dir + "/first_turned.mp4";
    WriteFileBytes(firstTurned, ReadFileBytes(first));
    ASSERT_TRUE(TurnTrack(firstTurned, 0, -90));
    std::string bars = dir + "/bars.mp4";
    ASSERT_TRUE(MakeMedia("-f lavfi -i smptebars=size=320x240:rate=25:duration=2 -c:v libx264 -pix_fmt yuv420p",
                          bars));
    auto twoTracks = [&](const std::string& name, int turnedTrack) {
        std::string path = dir + "/" + name;
        EXPECT_TRUE(MakeMedia("-i " + ShellQuote(first) + " -i " + ShellQuote(bars) +
                                  " -map 0:v -map 1:v -map 0:a -c copy",
                              path));
        EXPECT_TRUE(TurnTrack(path, turnedTrack, -90));
        return path;
    };
    std::string secondTrackTurned = twoTracks("second_turned.mp4", 1);
    std::string firstTrackTurned = twoTracks("first_turned_two.mp4", 0);

    struct Case {
        std::string input;
        std::string displayAspect;
        std::string shows; // the file whose pictures the output shows, converted by ffmpeg
        bool audio;
    } cases[] = {
        {coverAfter, "16:9", wide, true},
        {coverBefore, "16:9", wide, true},
        {song, "1:1", cover, true},
        {secondTrackTurned, "4:3", first, true},
        {firstTrackTurned, "3:4", firstTurned, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        std::string output = dir + "/out" + std::to_string(n++) + ".3gp";
        EXPECT_EQ(ConvertWithDefaults(c.input, output).doneMessages, 1);
        ProbeResult p = Probe(output);
        ASSERT_TRUE(p.ok);
        ASSERT_EQ(p.streams.size(), c.audio ? 2u : 1u);
        EXPECT_EQ(Text(p.streams[0], "codec_type"), "video");
        EXPECT_EQ(Text(p.streams[0], "display_aspect_ratio"), c.displayAspect);
        std::string reference = output + ".ffmpeg.3gp";
        ASSERT_TRUE(MakeMedia("-i " + ShellQuote(c.shows) + " -map 0:v:0 " + kFfmpegReferenceArgs, reference));
        double difference = PictureDifference(output, reference, c.shows == cover ? 0 : 1);
        EXPECT_GE(difference, 0);
        EXPECT_LT(difference, 3);
    }
}
