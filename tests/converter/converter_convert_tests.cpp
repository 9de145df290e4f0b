// A user converting files from the dialog: Convert, the overwrite question,
// progress, completion, the 3GP files written, and closing mid-way.
#include "gtest_win.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include "velmora_app.h"

using namespace velmoratest;

namespace {

const char kOverwrite[] = "Target file exists. Overwrite?";

class ConverterConvert : public ConverterSession {
protected:
    // Converts in a freshly started converter to the output typed as given,
    // Yes to the overwrite question when it comes, and expects the job to
    // end with the message box `text` (or `otherText`, when given): never
    // with completion, and the process ends with exit code 1.
    void ExpectFailure(const std::string& input, const std::string& typedOutput, const std::string& text,
                       int codecItem = 0, int width = 176, int height = 144, const std::string& otherText = "")
    {
        SCOPED_TRACE(typedOutput);
        StartConverter(VelmoraExe());
        TypePaths(input, "");
        SetControlText(dlg_, IDC_OUTPUT, typedOutput);
        Unlink();
        SelectItem(dlg_, IDC_CODEC, codecItem);
        SetControlText(dlg_, IDC_WIDTH, std::to_string(width));
        SetControlText(dlg_, IDC_HEIGHT, std::to_string(height));
        PressButton(dlg_, IDC_CONVERT);
        HWND box = app_.WaitForMessageBox("", 120000);
        if (box && MessageBoxText(box) == kOverwrite) {
            GuiProcess::Answer(box, IDYES);
            ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }, 10000));
            box = app_.WaitForMessageBox("", 120000);
        }
        ASSERT_NE(box, nullptr);
        std::string shown = MessageBoxText(box);
        if (otherText.empty() || shown != otherText)
            EXPECT_EQ(shown, text);
        GuiProcess::Answer(box, IDOK);
        DWORD exitCode = 0;
        ASSERT_TRUE(app_.WaitForExit(20000, &exitCode));
        EXPECT_EQ(exitCode, 1u);
    }
};

} // namespace

TEST_F(ConverterConvert, MainRoadTwoConversionsInOneRun)
{
    std::string clip = Input("clip.avi");
    std::string other = Input("other.mov");

    // Open proposes base.3gp beside the input.
    OpenWithChooser(clip);
    EXPECT_EQ(ControlText(dlg_, IDC_OUTPUT), ToWindowsPath(dir_ + "/clip.3gp"));

    // MPEG-4, 12 frames per second, 352 x 288.
    Unlink();
    SelectItem(dlg_, IDC_FRAMERATE, 2);
    SetControlText(dlg_, IDC_WIDTH, "352");
    SetControlText(dlg_, IDC_HEIGHT, "288");
    ConvertToCompletion();
    Expect3gp(dir_ + "/clip.3gp", "mpeg4", 352, 288, "12/1");

    // The same input again: its first name is taken now.
    OpenWithChooser(clip);
    EXPECT_EQ(ControlText(dlg_, IDC_OUTPUT), ToWindowsPath(dir_ + "/clip1.3gp"));

    // Second conversion in the same run, paths typed: H.263, 8 fps, 128 x 96.
    TypePaths(other, dir_ + "/typed.3gp");
    SelectItem(dlg_, IDC_CODEC, 1);
    SelectItem(dlg_, IDC_FRAMERATE, 0);
    SetControlText(dlg_, IDC_WIDTH, "128");
    SetControlText(dlg_, IDC_HEIGHT, "96");
    ConvertToCompletion();
    Expect3gp(dir_ + "/typed.3gp", "h263", 128, 96, "8/1");
    EXPECT_FALSE(std::ifstream(dir_ + "/clip1.3gp").good());

    // Number fields read their leading number: " 320" and "240abc".
    TypePaths(clip, dir_ + "/numbers.3gp");
    SelectItem(dlg_, IDC_CODEC, 0);
    SelectItem(dlg_, IDC_FRAMERATE, 3);
    SetControlText(dlg_, IDC_WIDTH, " 320");
    SetControlText(dlg_, IDC_HEIGHT, "240abc");
    ConvertToCompletion();
    Expect3gp(dir_ + "/numbers.3gp", "mpeg4", 320, 240, "15/1");
}

TEST_F(ConverterConvert, ProgressBarMovesAndConvertStaysDisabled)
{
    std::string input = Input("long.avi");
    TypePaths(input, dir_ + "/long.3gp");
    // A quick second press finds Convert disabled and starts nothing more.
    PressButton(dlg_, IDC_CONVERT);
    PressButton(dlg_, IDC_CONVERT);
    int lastSeen = 0;
    bool moved = WaitUntil(
        [&] {
            int pos = ProgressPos(dlg_);
            if (pos > 0 && lastSeen > 0 && pos > lastSeen)
                return true;
            if (pos > 0)
                lastSeen = pos;
            return false;
        },
        120000);
    EXPECT_TRUE(moved);
    EXPECT_FALSE(IsEnabled(dlg_, IDC_CONVERT));
    HWND box = app_.WaitForMessageBox(kComplete, 300000);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(ProgressPos(dlg_), 100);
    GuiProcess::Answer(box, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return IsEnabled(dlg_, IDC_CONVERT); }, 10000));
    EXPECT_TRUE(NoMessageBoxFor(app_, 3000));
    EXPECT_TRUE(Probe(dir_ + "/long.3gp").ok);
}

TEST_F(ConverterConvert, ProgressBarMovesForAWebmFile)
{
    TypePaths(Input("long.webm"), dir_ + "/webm.3gp");
    // The bar keeps the last percentage while the completion box is shown.
    ConvertToCompletion(51);
    EXPECT_TRUE(Probe(dir_ + "/webm.3gp").ok);
}

// A damaged picture near the end costs that picture only: the pictures
// after it are converted and the bar reaches the end.
TEST_F(ConverterConvert, DamagedPictureNearTheEndCostsOnlyThatPicture)
{
    std::string input = dir_ + "/damaged.avi";
    ASSERT_TRUE(MakeAviWithDamagedPicture(input));
    TypePaths(input, dir_ + "/damaged.3gp");
    ConvertToCompletion();
    // 2 s at 15 fps, less the damaged picture.
    EXPECT_GE(CountPackets(dir_ + "/damaged.3gp", "v:0"), 29);
}

// A job that cannot finish its file is never announced as complete, and the
// user's files stay as they were: an input whose reads fail part way (a
// failing disk), an encoder that refuses its settings after "Overwrite?
// Yes", an output the disk fails to store, and outputs that are no files
// (devices, a pipe).
TEST_F(ConverterConvert, FailuresAreNeverAnnouncedAsComplete)
{
    std::string clip = Input("clip.avi");
    FailingReadsFile failing(clip, static_cast<long long>(ReadFileBytes(clip).size()) * 3 / 4, "converter");
    if (failing.mounted())
        ExpectFailure(failing.path(), ToWindowsPath(dir_ + "/failing.3gp"),
                      "Could not read '" + ToWindowsPath(failing.path()) + "'");
    else
        ADD_FAILURE() << "mounting a FUSE filesystem needs root, /dev/fuse and python3-fusepy";

    const std::string existing = "an existing 3GP of the user's";
    WriteFileBytes(dir_ + "/existing.3gp", existing);
    ExpectFailure(clip, ToWindowsPath(dir_ + "/existing.3gp"),
                  "Error while opening codec for output stream - maybe incorrect parameters such as bit_rate, rate, "
                  "width or height",
                  1, 320, 240);
    EXPECT_EQ(ReadFileBytes(dir_ + "/existing.3gp"), existing);

    // A network disk that reports the failed write only when the data are
    // written back.
    FailingWritebackDisk disk("converter");
    if (disk.mounted()) {
        std::string output = ToWindowsPath(disk.dir() + "/written_back.3gp");
        ExpectFailure(clip, output, "Could not write '" + output + "'");
    } else {
        ADD_FAILURE() << "mounting a FUSE filesystem needs root, /dev/fuse and python3-fusepy";
    }

    std::string fifo = dir_ + "/fifo.3gp";
    ASSERT_EQ(RunCommand("mkfifo " + ShellQuote(fifo)).exitCode, 0);
    RunCommand("((timeout 300 cat " + ShellQuote(fifo) + " > " + ShellQuote(dir_ + "/fifo.read") + ") &) >/dev/null 2>&1");
    for (const std::string& output : {std::string("nul"), ToWindowsPath(dir_ + "/NUL.3gp"), ToWindowsPath(fifo)})
        ExpectFailure(clip, output, "Could not open '" + output + "'");
    EXPECT_EQ(ReadFileBytes(dir_ + "/fifo.read").size(), 0u);
}

TEST_F(ConverterConvert, OverwriteQuestionOnlyForAFileWithContent)
{
    std::string input = Input("clip.avi");

    // Content: the question; No changes nothing.
    WriteFileBytes(dir_ + "/full.3gp", "keep me");
    TypePaths(input, dir_ + "/full.3gp");
    PressButton(dlg_, IDC_CONVERT);
    HWND box = app_.WaitForMessageBox(kOverwrite);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(WindowText(box), "Velmora");
    GuiProcess::Answer(box, IDNO);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }, 10000));
    EXPECT_TRUE(NoMessageBoxFor(app_, 2000));
    EXPECT_EQ(ReadFileBytes(dir_ + "/full.3gp"), "keep me");
    EXPECT_TRUE(IsEnabled(dlg_, IDC_CONVERT));

    // Yes replaces it.
    PressButton(dlg_, IDC_CONVERT);
    box = app_.WaitForMessageBox(kOverwrite);
    ASSERT_NE(box, nullptr);
    GuiProcess::Answer(box, IDYES);
    box = app_.WaitForMessageBox(kComplete, 120000);
    ASSERT_NE(box, nullptr);
    GuiProcess::Answer(box, IDOK);
    EXPECT_TRUE(Probe(dir_ + "/full.3gp").ok);

    // An empty file is overwritten without a question.
    ASSERT_TRUE(WaitUntil([&] { return IsEnabled(dlg_, IDC_CONVERT); }, 10000));
    WriteFileBytes(dir_ + "/empty.3gp", "");
    TypePaths(input, dir_ + "/empty.3gp");
    ConvertToCompletion();
    EXPECT_TRUE(Probe(dir_ + "/empty.3gp").ok);
}

// Another program holds the 3GP open, sharing it for writing only or not
// at all: the file cannot be opened for reading, yet the question comes,
// and No keeps its bytes.
TEST_F(ConverterConvert, OverwriteQuestionForAFileAnotherProgramHolds)
{
    std::string input = Input("clip.avi");
    std::string output = dir_ + "/held.3gp";
    for (DWORD share : {DWORD(FILE_SHARE_WRITE), DWORD(0)}) {
        SCOPED_TRACE(share);
        WriteFileBytes(output, "a user's 3GP");
        HANDLE holder = CreateFileA(ToWindowsPath(output).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        TypePaths(input, output);
        PressButton(dlg_, IDC_CONVERT);
        HWND box = app_.WaitForMessageBox(kOverwrite);
        ASSERT_NE(box, nullptr);
        GuiProcess::Answer(box, IDNO);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }, 10000));
        EXPECT_TRUE(NoMessageBoxFor(app_, 2000));
        EXPECT_TRUE(IsEnabled(dlg_, IDC_CONVERT));
        CloseHandle(holder);
        EXPECT_EQ(ReadFileBytes(output), "a user's 3GP");
    }
}

// Files that the input names are read as the input is, in both
// converters: a concat list and a local HLS playlist convert whole.
TEST_F(ConverterConvert, ListsAndPlaylistsConvertWhole)
{
    ASSERT_TRUE(MakeListPart(dir_ + "/part.avi"));
    RunCommand("cp " + ShellQuote(dir_ + "/part.avi") + " " + ShellQuote(dir_ + "/part2.avi"));
    WriteFileBytes(dir_ + "/list.ffconcat", "ffconcat version 1.0\nfile part.avi\nfile part2.avi\n");
    TypePaths(dir_ + "/list.ffconcat", dir_ + "/list.3gp");
    ConvertToCompletion(0); // a list states no duration
    Expect3gp(dir_ + "/list.3gp", "mpeg4", 176, 144, "15/1");
    EXPECT_NEAR(atof(Probe(dir_ + "/list.3gp").format["duration"].c_str()), 6, 0.3);

    ASSERT_TRUE(MakeHlsPlaylist(dir_ + "/hls"));
    TypePaths(dir_ + "/hls/play.m3u8", dir_ + "/play.3gp");
    ConvertToCompletion();
    Expect3gp(dir_ + "/play.3gp", "mpeg4", 176, 144, "15/1");
    EXPECT_NEAR(atof(Probe(dir_ + "/play.3gp").format["duration"].c_str()), 9, 0.3);
}

// A file that a list names and that is missing is a failed read of the
// input: never "Conversion complete!" for the half that was there.
TEST_F(ConverterConvert, MissingPartOfAListIsNeverComplete)
{
    ASSERT_TRUE(MakeListPart(dir_ + "/part.avi"));
    WriteFileBytes(dir_ + "/list.ffconcat", "ffconcat version 1.0\nfile part.avi\nfile missing.avi\n");
    std::string list = ToWindowsPath(dir_ + "/list.ffconcat");
    ExpectFailure(dir_ + "/list.ffconcat", ToWindowsPath(dir_ + "/list.3gp"), "Could not read '" + list + "'");

    ASSERT_TRUE(MakeHlsPlaylist(dir_ + "/hls"));
    // A segment named by URL is not fetched: the Winelib converter refuses
    // it by name, FFmpeg's HLS reader in the Windows DLLs (built without
    // network) passes over it, which leaves the playlist unread.
    std::string playlist = ReadFileBytes(dir_ + "/hls/play.m3u8");
    std::string url = "http://127.0.0.1:9/play2.ts";
    WriteFileBytes(dir_ + "/hls/url.m3u8", playlist.replace(playlist.find("play2.ts"), 8, url));
    ExpectFailure(dir_ + "/hls/url.m3u8", ToWindowsPath(dir_ + "/url.3gp"), "Could not read '" + url + "'", 0, 176,
                  144, "Could not read '" + ToWindowsPath(dir_ + "/hls/url.m3u8") + "'");
    RunCommand("rm " + ShellQuote(dir_ + "/hls/play1.ts"));
    ExpectFailure(dir_ + "/hls/play.m3u8", ToWindowsPath(dir_ + "/play.3gp"),
                  "Could not read '" + ToWindowsPath(dir_ + "/hls/play1.ts") + "'");
}

TEST_F(ConverterConvert, ClosingWhileConvertingLeavesThePartialOutput)
{
    std::string input = Input("long.avi");
    TypePaths(input, dir_ + "/partial.3gp");
    PressButton(dlg_, IDC_CONVERT);
    ASSERT_TRUE(WaitUntil([&] { return ProgressPos(dlg_) > 0; }, 120000));

    PressKey(GetDlgItem(dlg_, IDC_INPUT), VK_ESCAPE);
    HWND box = app_.WaitForMessageBox("Are you sure you want to exit?");
    ASSERT_NE(box, nullptr);
    GuiProcess::Answer(box, IDYES);
    ASSERT_TRUE(app_.WaitForExit(20000));
    EXPECT_GT(ReadFileBytes(dir_ + "/partial.3gp").size(), 0u);
    EXPECT_EQ(ReadFileBytes(input), ReadFileBytes(MediaFile("long.avi")));
}
