// The dialog's file handling before any conversion: Open and Browse with their
// choosers, the proposed output name, and Convert refusing what it cannot do.
#include "gtest_win.h"

#include <fstream>
#include <string>

#include "velmora_app.h"

using namespace velmoratest;

namespace {

const char kOutputIsInput[] = "The output file cannot be the input file.";

class ConverterFiles : public ConverterSession {};

} // namespace

TEST_F(ConverterFiles, ConvertWithoutUsableInputDoesNothing)
{
    WriteFileBytes(dir_ + "/empty.avi", "");
    const struct {
        const char* name;
        std::string input;
    } cases[] = {
        {"empty field", ""},
        {"missing file", dir_ + "/missing.avi"},
        {"0-byte file", dir_ + "/empty.avi"},
        {"folder", dir_},
    };
    for (const auto& c : cases) {
        TypePaths(c.input, dir_ + "/out.3gp");
        PressButton(dlg_, IDC_CONVERT);
        EXPECT_TRUE(NoMessageBoxFor(app_, 1500)) << c.name;
        EXPECT_TRUE(IsEnabled(dlg_, IDC_CONVERT)) << c.name;
        EXPECT_EQ(ProgressPos(dlg_), 0) << c.name;
        EXPECT_FALSE(std::ifstream(dir_ + "/out.3gp").good()) << c.name;
    }
}

TEST_F(ConverterFiles, OutputNamingItsOwnInputIsRefused)
{
    std::string input = Input("clip.avi");
    std::string original = ReadFileBytes(input);
    std::string win = ToWindowsPath(input);
    std::string otherSpelling = ToWindowsPath(dir_) + "\\.\\CLIP.avi";
    for (const std::string& output : {win, otherSpelling}) {
        SetControlText(dlg_, IDC_INPUT, win);
        SetControlText(dlg_, IDC_OUTPUT, output);
        PressButton(dlg_, IDC_CONVERT);
        HWND box = app_.WaitForMessageBox(kOutputIsInput);
        ASSERT_NE(box, nullptr) << output;
        GuiProcess::Answer(box, IDOK);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }, 10000));
        EXPECT_TRUE(NoMessageBoxFor(app_, 1500));
        EXPECT_TRUE(IsEnabled(dlg_, IDC_CONVERT));
        EXPECT_EQ(ReadFileBytes(input), original);
    }
}

// Names with letters the ANSI code page lacks are refused before anything is
// opened: in the code page they would become look-alikes, which name other
// files (clıp as clip, Łódź as Lódz, Eła as Ela).
TEST_F(ConverterFiles, LookAlikeNamesAreRefused)
{
    if (GetACP() != 1252)
        GTEST_SKIP() << "cases written for the Western European code page";
    std::string clip = Input("clip.avi");
    WriteFileBytes(dir_ + "/L\u00f3dz.3gp", "an existing 3GP");
    RunCommand("cp " + ShellQuote(MediaFile("other.mov")) + " " + ShellQuote(dir_ + "/Ela.avi"));
    RunCommand("cp " + ShellQuote(clip) + " " + ShellQuote(dir_ + "/E\u0142a.avi"));
    auto folder = [&] { return RunCommand("cd " + ShellQuote(dir_) + " && md5sum -- *").output; };
    const std::string before = folder();
    const struct {
        std::string input, output;
        std::string refused; // the path the message names
    } cases[] = {
        {clip, dir_ + "/cl\u0131p.avi", dir_ + "/cl\u0131p.avi"},
        {clip, dir_ + "/\u0141\u00f3d\u017a.3gp", dir_ + "/\u0141\u00f3d\u017a.3gp"},
        {dir_ + "/E\u0142a.avi", dir_ + "/out.3gp", dir_ + "/E\u0142a.avi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        SetWindowTextUtf8(GetDlgItem(dlg_, IDC_INPUT), ToWindowsPath(c.input));
        SetWindowTextUtf8(GetDlgItem(dlg_, IDC_OUTPUT), ToWindowsPath(c.output));
        PressButton(dlg_, IDC_CONVERT);
        HWND box = app_.WaitForMessageBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(MessageBoxTextUtf8(box), "The path '" + ToWindowsPath(c.refused) +
                                               "' contains characters that Velmora cannot handle. "
                                               "Choose a file name and folder without them.");
        GuiProcess::Answer(box, IDOK);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }, 10000));
        // No overwrite question, no conversion, no completion.
        EXPECT_TRUE(IsEnabled(dlg_, IDC_CONVERT));
        EXPECT_TRUE(NoMessageBoxFor(app_, 3000));
        EXPECT_EQ(folder(), before);
    }
}

TEST_F(ConverterFiles, ProposedNamesSkipTakenOnes)
{
    std::string clip = Input("clip.avi");
    WriteFileBytes(dir_ + "/clip.3gp", "x");
    WriteFileBytes(dir_ + "/clip1.3gp", "");
    OpenWithChooser(clip);
    EXPECT_EQ(ControlText(dlg_, IDC_OUTPUT), ToWindowsPath(dir_ + "/clip2.3gp"));

    // A 3GP input is not proposed as its own output.
    OpenWithChooser(dir_ + "/clip.3gp");
    EXPECT_EQ(ControlText(dlg_, IDC_OUTPUT), ToWindowsPath(dir_ + "/clip2.3gp"));

    // A "." in a folder name counts when the file has none; picking an input
    // replaces what was typed.
    RunCommand("mkdir -p " + ShellQuote(dir_ + "/my.videos"));
    WriteFileBytes(dir_ + "/my.videos/clip", "data");
    SetControlText(dlg_, IDC_OUTPUT, "typed by hand");
    OpenWithChooser(dir_ + "/my.videos/clip");
    EXPECT_EQ(ControlText(dlg_, IDC_OUTPUT), ToWindowsPath(dir_ + "/my.3gp"));

    // Without any "." in the whole path the proposal is the bare ".3gp",
    // relative to the current folder.
    if (dir_.find('.') == std::string::npos) {
        WriteFileBytes(dir_ + "/noext", "data");
        OpenWithChooser(dir_ + "/noext");
        EXPECT_EQ(ControlText(dlg_, IDC_OUTPUT), ".3gp");
        OpenWithChooser(dir_ + "/my.videos/clip");
    }

    // Cancel changes nothing.
    PressButton(dlg_, IDC_OPEN);
    HWND chooser = WaitForFileChooser(app_);
    ASSERT_NE(chooser, nullptr);
    PostMessageA(chooser, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(chooser); }, 10000));
    EXPECT_EQ(ControlText(dlg_, IDC_INPUT), ToWindowsPath(dir_ + "/my.videos/clip"));
    EXPECT_EQ(ControlText(dlg_, IDC_OUTPUT), ToWindowsPath(dir_ + "/my.3gp"));
}

TEST_F(ConverterFiles, BrowseStartsFromTheOutputField)
{
    const struct {
        std::string field;
        const char* nameBox;
    } cases[] = {
        {"", "*.3gp"},
        {ToWindowsPath(dir_) + "\\", "*.3gp"},
        {ToWindowsPath(dir_) + "\\a.3gp", "a.3gp"},
    };
    for (const auto& c : cases) {
        SetControlText(dlg_, IDC_OUTPUT, c.field);
        PressButton(dlg_, IDC_BROWSE);
        HWND chooser = WaitForFileChooser(app_);
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(WindowText(chooser), "Select Output");
        EXPECT_EQ(WindowText(FileChooserNameBox(chooser)), c.nameBox) << c.field;
        PostMessageA(chooser, WM_COMMAND, IDCANCEL, 0);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(chooser); }, 10000));
        EXPECT_EQ(ControlText(dlg_, IDC_OUTPUT), c.field);
    }

    // A name typed without extension is taken as typed.
    PressButton(dlg_, IDC_BROWSE);
    HWND chooser = WaitForFileChooser(app_);
    ASSERT_NE(chooser, nullptr);
    ChooseFile(chooser, ToWindowsPath(dir_ + "/phone"));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(chooser); }, 10000));
    EXPECT_EQ(ControlText(dlg_, IDC_OUTPUT), ToWindowsPath(dir_ + "/phone"));
}


TEST_F(ConverterFiles, WorkerMessagesMoveTheBarAndAnnounceTheEnd)
{
    // The bar keeps values outside 0..100 at its nearest end.
    const struct {
        int sent;
        int shown;
    } steps[] = {{0, 0}, {37, 37}, {100, 100}, {150, 100}, {-5, 0}, {64, 64}};
    for (const auto& s : steps) {
        SendMessageA(dlg_, WM_USER + 1, (WPARAM)s.sent, 0);
        EXPECT_EQ(ProgressPos(dlg_), s.shown) << s.sent;
    }
    EXPECT_TRUE(app_.IsRunning());

    // The end: the completion box, then an empty bar and Convert enabled.
    EnableWindow(GetDlgItem(dlg_, IDC_CONVERT), FALSE);
    PostMessageA(dlg_, WM_USER + 2, 0, 0);
    HWND box = app_.WaitForMessageBox(kComplete);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(WindowText(box), "Velmora");
    EXPECT_EQ(ProgressPos(dlg_), 64);
    GuiProcess::Answer(box, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return IsEnabled(dlg_, IDC_CONVERT); }, 10000));
    EXPECT_EQ(ProgressPos(dlg_), 0);
}
