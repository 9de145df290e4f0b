// Jobs run in a child process (job_runner) as the converter runs them: fatal
// failures end it with their message box and exit code, and the engine state
// one job leaves is what the next one starts from.
#include "gtest_win.h"

#include "child_run.h"
#include "engine_test_inputs.h"
#include "gui.h"
#include "job_harness.h"
#include "media.h"

#include <fstream>
#include <vector>

using namespace enginetest;
using namespace testsupport;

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
    // A transport stream cut after its only sequence header: its video
    // gives no picture at all.
    ASSERT_TRUE(MakeMedia("-f lavfi -i testsrc=size=320x240:rate=25 -f lavfi -i sine=sample_rate=44100 -t 6 "
                          "-c:v mpeg2video -g 1000 -bf 0 -c:a mp2 -f mpegts",
                          dir + "/whole.ts"));
    std::string stream = ReadFileBytes(dir + "/whole.ts");
    WriteFileBytes(dir + "/no_picture.ts", stream.substr(stream.size() / 6 / 188 * 188));
    // Outputs of the job that exist with content when it starts.
    const std::string existing = "an existing 3GP of the user's";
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
        {"nopicture", Job(ToWindowsPath(dir + "/no_picture.ts"), ToWindowsPath(dir + "/g.3gp")),
         "Cannot get resampling context"},
        {"unknownaudio", Job(ToWindowsPath(dir + "/unknown_audio.wav"), ToWindowsPath(dir + "/f.3gp")),
         "Unsupported codec for input stream"},
        // A 3GP file cannot be written to a pipe: the muxer refuses the header,
        // which must not be announced as a completed conversion.
        {"header", Job(ToWindowsPath(in.avi), "-"),
         "Could not write header for output file #0 (incorrect codec parameters ?)"},
    };
    // The user agreed to have an existing output replaced, not emptied by a
    // job that fails before it writes anything: it keeps its bytes. (A video
    // that gives no picture is known only at the end of the input, when the
    // job has written its sound.)
    auto linuxOutput = [&](const Case& c) { return dir + "/" + c.job[1].substr(c.job[1].rfind('\\') + 1); };
    auto existingKept = [](const Case& c) { return c.name != "folder" && c.name != "header" && c.name != "nopicture"; };
    for (const Case& c : cases)
        if (existingKept(c))
            WriteFileBytes(linuxOutput(c), existing);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectFatal(c.job, c.name, c.text);
        if (existingKept(c))
            EXPECT_EQ(ReadFileBytes(linuxOutput(c)), existing);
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
    // Devices, in any folder and with any extension, are no files: a 3GP
    // file needs one that it can go back in to write its index.
    for (const std::string& output : {std::string("\\\\nohost\\share\\x.3gp"), driveless, std::string("nul"),
                                      std::string("NUL.3gp"), workWindows + "\\aux.3gp", workWindows + "\\com1.3gp"}) {
        SCOPED_TRACE(output);
        ExpectFatal(Job(ToWindowsPath(in.avi), output), "unopenable", "Could not open '" + output + "'",
                    workWindows);
        EXPECT_EQ(RunCommand("ls -A " + ShellQuote(work)).output, "") << "stray file in the working folder";
    }

    // A pipe with a reader, which would get a 3GP file without its index.
    std::string fifo = work + "/fifo.3gp";
    ASSERT_EQ(RunCommand("mkfifo " + ShellQuote(fifo)).exitCode, 0);
    std::string read = work + ".read";
    RunCommand("rm -f " + ShellQuote(read) + "*; ((timeout 120 cat " + ShellQuote(fifo) + " > " + ShellQuote(read) +
               "; touch " + ShellQuote(read + ".end") + ") &) >/dev/null 2>&1");
    ExpectFatal(Job(ToWindowsPath(in.avi), ToWindowsPath(fifo)), "fifo", "Could not open '" + ToWindowsPath(fifo) + "'");
    // The reader saw the pipe closed with nothing written.
    EXPECT_TRUE(WaitUntil([&] { return std::ifstream(read + ".end").good(); }, 10000));
    EXPECT_EQ(ReadFileBytes(read).size(), 0u);
    RunCommand("rm -f " + ShellQuote(fifo));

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

// An input whose reads fail part way (a failing disk, a lost network drive)
// ends the job with the message that names it, never with completion. A file
// that merely ends there is converted as far as it goes.
TEST(FatalFailures, InputReadFailureIsReported)
{
    const Inputs& in = TestInputs();
    std::string dir = MakeScratchDir("engine_read_failure");
    long long failFrom = static_cast<long long>(ReadFileBytes(in.avi).size()) * 3 / 4;
    FailingReadsFile failing(in.avi, failFrom, "engine");
    ASSERT_TRUE(failing.mounted()) << "mounting a FUSE filesystem needs root, /dev/fuse and python3-fusepy";
    std::string input = ToWindowsPath(failing.path());
    ExpectFatal(Job(input, ToWindowsPath(dir + "/failing.3gp")), "read_failure", "Could not read '" + input + "'");

    std::string truncated = dir + "/truncated.avi";
    WriteFileBytes(truncated, ReadFileBytes(in.avi).substr(0, static_cast<size_t>(failFrom)));
    ChildRun run = RunChild(Job(ToWindowsPath(truncated), ToWindowsPath(dir + "/truncated.3gp")), "truncated");
    EXPECT_EQ(run.boxText, "");
    EXPECT_NE(run.log.find("done 1"), std::string::npos) << run.log;
    EXPECT_GT(CountPackets(dir + "/truncated.3gp", "v:0"), 0);
}

// A failing read inside an MP4's index (its moov, at the end of the file)
// is told as such, never as what the loss of the index made of the file (a
// video without a picture format, no streams). The job writes nothing: an
// existing output keeps its bytes.
TEST(FatalFailures, ReadFailureInAMovieIndexIsToldAsSuch)
{
    std::string dir = MakeScratchDir("engine_index_read_failure");
    std::string movie = dir + "/long.mp4";
    // 700 s of tiny pictures: an index of 35000 pictures, about 300 KB.
    ASSERT_TRUE(MakeMedia("-f lavfi -i color=c=blue:size=32x32:rate=50 -f lavfi -i sine=sample_rate=8000 -t 700 "
                          "-c:v mpeg4 -c:a mp2 -b:a 32k",
                          movie));
    std::string bytes = ReadFileBytes(movie);
    size_t index = bytes.rfind("moov");
    ASSERT_NE(index, std::string::npos);
    index -= 4;
    ASSERT_GT(bytes.size() - index, 3u * 65536);
    // The engine reads the index in pieces of 64 KiB from its start: the
    // reads fail from the second piece on, or in the last one only.
    size_t lastPiece = index + (bytes.size() - index - 1) / 65536 * 65536;
    struct Case {
        std::string name;
        size_t failFrom;
    } cases[] = {
        {"second_piece", index + 65536 + 100},
        {"last_piece", lastPiece + 100},
    };
    const std::string existing = "an existing 3GP of the user's";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FailingReadsFile failing(movie, static_cast<long long>(c.failFrom), "index_" + c.name);
        ASSERT_TRUE(failing.mounted()) << "mounting a FUSE filesystem needs root, /dev/fuse and python3-fusepy";
        std::string input = ToWindowsPath(failing.path());
        std::string output = dir + "/" + c.name + ".3gp";
        WriteFileBytes(output, existing);
        ChildRun run = RunChild(Job(input, ToWindowsPath(output)), "index_" + c.name);
        // Noticed while the file was opened, or after.
        EXPECT_TRUE(run.boxText == "Can't open input file" || run.boxText == "Could not read '" + input + "'")
            << run.boxText;
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(run.exitCode, 1u);
        EXPECT_EQ(ReadFileBytes(output), existing);
    }
}

// A disk that takes the writes but fails to store them (a network disk
// reports that only when the data are written back): the job ends with the
// write failure, never with completion.
TEST(FatalFailures, OutputTheDiskFailsToStoreIsAWriteFailure)
{
    const Inputs& in = TestInputs();
    FailingWritebackDisk disk("engine");
    ASSERT_TRUE(disk.mounted()) << "mounting a FUSE filesystem needs root, /dev/fuse and python3-fusepy";
    std::string output = ToWindowsPath(disk.dir() + "/out.3gp");
    ExpectFatal(Job(ToWindowsPath(in.avi), output), "writeback", "Could not write '" + output + "'");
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

// Every job opens its input with the values of a process's first job, not
// with what earlier jobs left in the engine state: a raw MJPEG stream keeps
// its 25 pictures a second after a job at 8, and a headerless YUV file is
// refused after a job at its size as it is in a first job.
TEST(Job, EveryJobReadsItsInputAlike)
{
    const Inputs& in = TestInputs();
    std::string dir = MakeScratchDir("engine_alike");
    std::string mjpeg = dir + "/four_seconds.mjpeg";
    ASSERT_TRUE(MakeMedia("-f lavfi -i testsrc=size=320x240:rate=25 -t 4 -c:v mjpeg -f mjpeg", mjpeg));
    std::string yuv = dir + "/headerless.yuv";
    ASSERT_TRUE(MakeMedia("-f lavfi -i testsrc=size=176x144:rate=25 -t 1 -pix_fmt yuv420p -f rawvideo", yuv));
    std::vector<std::string> args;
    for (auto job : {Job(ToWindowsPath(in.avi), ToWindowsPath(dir + "/1.3gp"), 13, 176, 144, 8),
                     Job(ToWindowsPath(mjpeg), ToWindowsPath(dir + "/2.3gp"), 13, 176, 144, 12),
                     Job(ToWindowsPath(in.wav), ToWindowsPath(dir + "/3.3gp"), 5, 352, 288, 10),
                     Job(ToWindowsPath(yuv), ToWindowsPath(dir + "/4.3gp"), 13, 176, 144, 15)})
        args.insert(args.end(), job.begin(), job.end());
    ChildRun run = RunChild(args, "alike");
    EXPECT_EQ(run.boxText, "Can't open input file");
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 1u);

    std::vector<std::string> params;
    size_t pos = 0;
    while ((pos = run.log.find("params ", pos)) != std::string::npos) {
        size_t end = run.log.find('\n', pos);
        params.push_back(run.log.substr(pos + 7, end - pos - 7));
        pos = end;
    }
    const std::string firstJob = "timebase=1/25 size=0x0 pixfmt=-1 rate=8000 channels=1 vcodec=0 acodec=0";
    EXPECT_EQ(params, std::vector<std::string>(4, firstJob));
    size_t doneCount = 0;
    for (pos = 0; (pos = run.log.find("done 1", pos)) != std::string::npos; ++pos)
        ++doneCount;
    EXPECT_EQ(doneCount, 3u) << run.log;

    ProbeResult p = Probe(dir + "/2.3gp");
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.streams.size(), 1u);
    EXPECT_NEAR(Number(p.streams[0], "duration"), 4, 0.15);
    EXPECT_EQ(Number(p.streams[0], "r_frame_rate"), 12);
}
