// Checks the test support itself: media made by ffmpeg is probed back correctly.
#include "gtest_win.h"
#include "media.h"

using namespace testsupport;

// The source makes 25 pictures a second for 1 s, so the video stream should hold 25 packets; the
// checks expect the video stream first and the sound second.
TEST(Support, GeneratedVideoProbesBack)
{
    std::string dir = MakeScratchDir("support");
    std::string file = dir + "/clip.avi";
    ASSERT_TRUE(MakeMedia("-f lavfi -i testsrc=size=320x240:rate=25:duration=1 "
                          "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=1 "
                          "-c:v mpeg4 -c:a libmp3lame",
                          file));
    ProbeResult p = Probe(file);
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.streams.size(), 2u);
    EXPECT_EQ(p.streams[0]["codec_name"], "mpeg4");
    EXPECT_EQ(p.streams[0]["width"], "320");
    EXPECT_EQ(p.streams[1]["codec_name"], "mp3");
    EXPECT_EQ(CountPackets(file, "v:0"), 25);
}

// Numbered pictures read back with their numbers (both digits) and times from
// the file's start, beeps at their times, in a file that starts at 1.4 s.
TEST(Support, NumberedPicturesAndBeepsReadBack)
{
    std::string dir = MakeScratchDir("support_numbered");
    std::string file = dir + "/numbered.ts";
    // Ten pictures a second from number 60 for 3 s give numbers 60 to 89; number 60 has a top luma
    // of 16 + 7 * 28 and a bottom luma of 16 + 7 * 1, so both halves are read.
    ASSERT_TRUE(MakeMedia(NumberedPicturesSource(10, 60) + " " + BeepEverySecondSource() +
                              " -t 3 -c:v mpeg4 -q:v 3 -c:a mp2 -f mpegts",
                          file));
    // The file states a start near 1.4 s, while the times checked below stay near 0, which shows
    // the readers count from the file's start.
    EXPECT_NEAR(StartTime(file), 1.4, 0.1);
    std::vector<NumberedPicture> pictures = ReadNumberedPictures(file);
    ASSERT_EQ(pictures.size(), 30u);
    for (size_t i = 0; i < pictures.size(); ++i) {
        EXPECT_EQ(pictures[i].number, 60 + static_cast<int>(i));
        // At 10 fps each picture comes 0.1 s after the one before, so picture 5 sits 0.5 s after
        // the first.
        EXPECT_NEAR(pictures[i].time, pictures[0].time + i / 10.0, 0.001);
    }
    EXPECT_LT(pictures[0].time, 0.1);
    std::vector<double> beeps = BeepTimes(file);
    // Three seconds of sound with a beep at each whole second give beeps at 0, 1 and 2 s.
    ASSERT_EQ(beeps.size(), 3u);
    for (size_t i = 0; i < beeps.size(); ++i)
        EXPECT_NEAR(beeps[i], static_cast<double>(i), 0.03);
}

TEST(Support, WindowsPathOpensTheSameFile)
{
    std::string dir = MakeScratchDir("support-path");
    WriteFileBytes(dir + "/a b.txt", "xyz");
    std::string win = ToWindowsPath(dir + "/a b.txt");
    // An rfind from position 0 only matches a prefix.
    EXPECT_EQ(win.rfind("Z:\\", 0), 0u);
    HANDLE h = CreateFileA(win.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buf[8] = {};
    DWORD got = 0;
    // Only the bytes counted in got form the compared text.
    ReadFile(h, buf, sizeof buf, &got, nullptr);
    CloseHandle(h);
    EXPECT_EQ(std::string(buf, got), "xyz");
}

#include "gui.h"

TEST(Support, MessageBoxOfAChildIsFoundAndAnswered)
{
    GuiProcess child;
    ASSERT_TRUE(child.Start(ToWindowsPath(BuildDir() + "/tests/support_box_child.exe.so")));
    HWND box = child.WaitForMessageBox("Proceed?");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(WindowText(box), "Child");
    GuiProcess::Answer(box, IDNO);
    DWORD code = 0;
    // The child exits with the code of the button that answered its box, waited for up to 20000
    // ms.
    ASSERT_TRUE(child.WaitForExit(20000, &code));
    EXPECT_EQ(code, static_cast<DWORD>(IDNO));
}
