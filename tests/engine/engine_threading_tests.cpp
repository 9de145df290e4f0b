// Threads in the engine: decoders that work on several pictures at once, the
// audio encoder's own thread, and a run that ends early leaving none behind.
#include "gtest_win.h"

#include "AudioEncoderThread.h"
#include "EngineState.h"
#include "InputFile.h"
#include "OutputFile.h"
#include "TranscodeRun.h"
#include "engine_test_inputs.h"
#include "job_harness.h"
#include "media.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tlhelp32.h>

using namespace enginetest;
using namespace testsupport;

namespace {

// Threads of a threaded decoder in these tests, whatever the machine's core
// count (0 would let the decoder take one per core): more than the pictures
// that follow the damaged one in the damaged input, so that the decoder
// still holds that picture when the input ends.
const int kDecoderThreads = 8;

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
        engine::decoderThreadCount = kDecoderThreads;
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

// A damaged picture near the end costs that picture only, however many
// threads decode: a threaded decoder reports the error during the flush at
// the end, and the pictures it still holds after the error come out all the
// same; the encoders are drained and the bar reaches the end.
TEST(Conversion, DamagedPictureNearTheEndCostsOnlyThatPicture)
{
    std::string dir = MakeScratchDir("engine_damaged");
    std::string input = dir + "/damaged.avi";
    ASSERT_TRUE(MakeAviWithDamagedPicture(input));
    std::map<int, int> pictures;
    for (int threads : {1, kDecoderThreads}) {
        SCOPED_TRACE(threads);
        std::string output = dir + "/threads" + std::to_string(threads) + ".3gp";
        JobRequest r;
        r.inputPath = ToWindowsPath(input);
        r.outputPath = ToWindowsPath(output);
        engine::decoderThreadCount = threads;
        JobOutcome o = RunJob(r);
        EXPECT_EQ(o.doneMessages, 1);
        ASSERT_FALSE(o.progress.empty());
        EXPECT_EQ(o.progress.back(), 100);
        pictures[threads] = CountPackets(output, "v:0");
    }
    engine::decoderThreadCount = 0;
    // 2 s at 15 fps, less the damaged picture.
    EXPECT_GE(pictures[1], 29);
    EXPECT_NEAR(pictures[kDecoderThreads], pictures[1], 1);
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
// the progress messages that encoding on the worker gives. The thread ran:
// a stream whose thread does not start is encoded on the worker instead.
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
        int threadsRun = engine::AudioEncoderThreadsRun();
        JobOutcome threaded = RunJob(r);
        EXPECT_EQ(engine::AudioEncoderThreadsRun(), threadsRun + 1) << "no encoder thread ran";
        engine::encodeAudioOnThread = 0;
        r.outputPath = ToWindowsPath(input + ".worker.3gp");
        JobOutcome worker = RunJob(r);
        engine::encodeAudioOnThread = 1;
        EXPECT_EQ(engine::AudioEncoderThreadsRun(), threadsRun + 1) << "an encoder thread ran for the worker";
        EXPECT_EQ(threaded.doneMessages, 1);
        EXPECT_EQ(threaded.progress, worker.progress);
        std::string bytes = ReadFileBytes(input + ".threaded.3gp");
        EXPECT_GT(bytes.size(), 1000u);
        EXPECT_TRUE(bytes == ReadFileBytes(input + ".worker.3gp")) << "the files differ";
    }
}

// A run that ends early, here at a header the muxer refuses (a 3GP file
// cannot go to a pipe), ends its audio encoder thread as well: the thread
// ran, and is gone when the run returns.
TEST(Job, RunEndedEarlyLeavesNoThreadBehind)
{
    const Inputs& in = TestInputs();
    int threadsBefore = ThreadCount();
    int encoderThreadsRun = engine::AudioEncoderThreadsRun();
    engine::OpenInputFile(ToWindowsPath(in.wav).c_str());
    engine::TakeSettings(MakeSettings(13, 176, 144, 15));
    engine::OpenOutputFile("-");
    engine::runFailureText = nullptr;
    EXPECT_EQ(engine::RunTranscode(engine::outputContext, engine::inputContext), -12);
    EXPECT_STREQ(engine::runFailureText, "Could not write header for output file #0 (incorrect codec parameters ?)");
    EXPECT_EQ(engine::AudioEncoderThreadsRun(), encoderThreadsRun + 1) << "no encoder thread ran";
    EXPECT_EQ(ThreadCount(), threadsBefore);
    engine::CloseJobFiles();
}
