// The converter's main dialog as a user meets it: start-up texts and defaults,
// system menu, exit question, Enter, a missing text table, and Help.
#include "gtest_win.h"

#include <tlhelp32.h>

#include <algorithm>
#include <vector>

#include "velmora_app.h"

using namespace velmoratest;

namespace {

std::string ComboItem(HWND dialog, int id, int index)
{
    HWND combo = GetDlgItem(dialog, id);
    // The buffer is sized by the item's length, so no item text can overrun it.
    LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, index, 0);
    if (length == CB_ERR)
        return "";
    std::vector<WCHAR> text(length + 1, 0);
    SendMessageW(combo, CB_GETLBTEXT, index, (LPARAM)text.data());
    std::vector<char> narrow(3 * text.size(), 0);
    WideCharToMultiByte(CP_UTF8, 0, text.data(), -1, narrow.data(), (int)narrow.size(), NULL, NULL);
    return narrow.data();
}

// The icon sizes that the window hands to the X server for its frame and task bar.
std::string X11IconProperty(HWND window)
{
    HANDLE xid = GetPropA(window, "__wine_x11_whole_window");
    char id[32];
    wsprintfA(id, "0x%lx", (unsigned long)(ULONG_PTR)xid);
    return RunCommand(std::string("xprop -id ") + id + " _NET_WM_ICON | head -c 200").output;
}

int ComboCount(HWND dialog, int id)
{
    return (int)SendMessageA(GetDlgItem(dialog, id), CB_GETCOUNT, 0, 0);
}

} // namespace

TEST(ConverterDialog, StartsWithItsTextsAndDefaults)
{
    GuiProcess app;
    // Arguments are ignored: a video path on the command line changes nothing.
    ASSERT_TRUE(app.Start(VelmoraExe(), "Z:\\tmp\\clip.avi"));
    HWND dlg = WaitForMainDialog(app);
    ASSERT_NE(dlg, nullptr);

    EXPECT_EQ(WindowText(dlg), "Velmora");
    EXPECT_TRUE(GetWindowLongA(dlg, GWL_EXSTYLE) & WS_EX_APPWINDOW);
    const struct {
        int id;
        const char* text;
    } texts[] = {
        {IDC_INPUT_DESC, "Input file"}, {IDC_OUTPUT_DESC, "Output file"},
        {IDC_RESOLUTION_DESC, "New resolution"}, {IDC_PROPORTIONAL, "Proportional"},
        {IDC_OPEN, "Open"}, {IDC_BROWSE, "Browse"}, {IDC_VIDEO_BITRATE_DESC, "Bitrate"},
        {IDC_AUDIO_BITRATE_DESC, "Bitrate"}, {IDC_FRAMERATE_DESC, "Framerate"},
        {IDC_CODEC_DESC, "Codec"}, {IDC_VIDEO_GROUP, "Video"}, {IDC_AUDIO_GROUP, "Audio"},
        {IDC_CONVERT, "Convert"}, {-1, "X"}, {IDC_INPUT, ""}, {IDC_OUTPUT, ""},
        {IDC_CODEC, "MPEG-4"}, {IDC_VIDEO_BITRATE, "64000"}, {IDC_FRAMERATE, "15"},
        {IDC_WIDTH, "176"}, {IDC_HEIGHT, "144"}, {IDC_AUDIO_BITRATE, "8000"},
    };
    for (const auto& t : texts)
        EXPECT_EQ(ControlText(dlg, t.id), t.text) << "control " << t.id;

    ASSERT_EQ(ComboCount(dlg, IDC_CODEC), 2);
    EXPECT_EQ(ComboItem(dlg, IDC_CODEC, 1), "H.263");
    ASSERT_EQ(ComboCount(dlg, IDC_FRAMERATE), 4);
    EXPECT_EQ(ComboItem(dlg, IDC_FRAMERATE, 0), "8");
    EXPECT_EQ(ComboItem(dlg, IDC_FRAMERATE, 1), "10");
    EXPECT_EQ(ComboItem(dlg, IDC_FRAMERATE, 2), "12");
    EXPECT_EQ(ComboSelection(dlg, IDC_FRAMERATE), 3);
    EXPECT_EQ(ComboSelection(dlg, IDC_CODEC), 0);

    EXPECT_TRUE(IsChecked(dlg, IDC_PROPORTIONAL));
    EXPECT_EQ(ProgressPos(dlg), 0);
    HWND bar = GetDlgItem(dlg, IDC_PROGRESS);
    EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, TRUE, 0), 0);
    EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, FALSE, 0), 100);
    EXPECT_TRUE(IsEnabled(dlg, IDC_CONVERT));
    // The input field has the focus whenever the dialog is active (other
    // programs on the display may have taken the activation meanwhile).
    EXPECT_TRUE(WaitUntil(
        [&] {
            SetForegroundWindow(dlg);
            return FocusOf(app.ThreadId()) == GetDlgItem(dlg, IDC_INPUT);
        },
        10000));

    // The program's icon is the window's icon.
    EXPECT_NE(X11IconProperty(dlg).find("_NET_WM_ICON(CARDINAL) = "), std::string::npos);
}

TEST(ConverterDialog, EscapeAsksBeforeExiting)
{
    GuiProcess app;
    ASSERT_TRUE(app.Start(VelmoraExe()));
    HWND dlg = WaitForMainDialog(app);
    ASSERT_NE(dlg, nullptr);

    // No keeps the dialog as it was; the close box asks the same.
    PressKey(GetDlgItem(dlg, IDC_INPUT), VK_ESCAPE);
    HWND box = app.WaitForMessageBox("Are you sure you want to exit?");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(WindowText(box), "Velmora");
    GuiProcess::Answer(box, IDNO);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }, 10000));
    EXPECT_TRUE(app.IsRunning());
    EXPECT_TRUE(IsWindowVisible(dlg));

    PostMessageA(dlg, WM_SYSCOMMAND, SC_CLOSE, 0);
    box = app.WaitForMessageBox("Are you sure you want to exit?");
    ASSERT_NE(box, nullptr);
    GuiProcess::Answer(box, IDNO);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }, 10000));
    EXPECT_TRUE(app.IsRunning());

    // Yes ends the program.
    PressKey(GetDlgItem(dlg, IDC_WIDTH), VK_ESCAPE);
    box = app.WaitForMessageBox("Are you sure you want to exit?");
    ASSERT_NE(box, nullptr);
    GuiProcess::Answer(box, IDYES);
    EXPECT_TRUE(app.WaitForExit(20000));
}

TEST(ConverterDialog, EnterInAFieldEndsWithoutAsking)
{
    GuiProcess app;
    ASSERT_TRUE(app.Start(VelmoraExe()));
    HWND dlg = WaitForMainDialog(app);
    ASSERT_NE(dlg, nullptr);
    PressKey(GetDlgItem(dlg, IDC_WIDTH), VK_RETURN);
    EXPECT_TRUE(app.WaitForExit(20000));
}

TEST(ConverterDialog, EnterPressesTheButtonThatHasTheFocus)
{
    GuiProcess app;
    ASSERT_TRUE(app.Start(VelmoraExe()));
    HWND dlg = WaitForMainDialog(app);
    ASSERT_NE(dlg, nullptr);
    HWND open = GetDlgItem(dlg, IDC_OPEN);

    // Open clicked and its chooser cancelled with the mouse: the focus is back
    // on Open (other programs on the display may have taken the activation
    // meanwhile).
    Click(dlg, IDC_OPEN);
    HWND chooser = WaitForFileChooser(app);
    ASSERT_NE(chooser, nullptr);
    Click(chooser, IDCANCEL);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(chooser); }, 10000));
    ASSERT_TRUE(WaitUntil(
        [&] {
            SetForegroundWindow(dlg);
            return FocusOf(app.ThreadId()) == open;
        },
        10000));

    // Enter presses Open again instead of ending the program.
    PressKey(open, VK_RETURN);
    chooser = WaitForFileChooser(app, 10000);
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(app.IsRunning());
    Click(chooser, IDCANCEL);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(chooser); }, 10000));

    // Enter in a field still ends the program at once, without the question.
    ASSERT_TRUE(ClickIntoControl(dlg, IDC_WIDTH));
    PressKey(GetDlgItem(dlg, IDC_WIDTH), VK_RETURN);
    EXPECT_TRUE(app.WaitForExit(20000));
}

TEST(ConverterDialog, WithoutTextTableTheKeysShow)
{
    // The program with everything beside it (libraries too) but the text table.
    std::string dir = MakeScratchDir("converter-no-texts");
    RunCommand("cp " + ShellQuote(AppDir()) + "/* " + ShellQuote(dir) + " && rm " + ShellQuote(dir + "/app.dat"));
    GuiProcess app;
    ASSERT_TRUE(app.Start(ToWindowsPath(dir + "/Velmora.exe")));
    HWND dlg = WaitForMainDialog(app);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(WindowText(dlg), "ProgName");
    EXPECT_EQ(ControlText(dlg, IDC_INPUT_DESC), "InputDesc");
    EXPECT_EQ(ControlText(dlg, IDC_OPEN), "Open");
    EXPECT_EQ(ControlText(dlg, IDC_CONVERT), "Convert");
    EXPECT_EQ(ControlText(dlg, IDC_VIDEO_BITRATE_DESC), "BitrateDesc");
    EXPECT_EQ(ControlText(dlg, IDC_VIDEO_GROUP), "Video");
    EXPECT_EQ(ControlText(dlg, IDC_WIDTH), "176");

    PressKey(GetDlgItem(dlg, IDC_INPUT), VK_ESCAPE);
    HWND box = app.WaitForMessageBox("WantExitQuest");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(WindowText(box), "Velmora");
    GuiProcess::Answer(box, IDYES);
    EXPECT_TRUE(app.WaitForExit(20000));
}

namespace {

// Processes whose executable name is `name` (case ignored).
std::vector<DWORD> ProcessesNamed(const char* name)
{
    std::vector<DWORD> ids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL ok = Process32First(snapshot, &entry); ok; ok = Process32Next(snapshot, &entry)) {
        if (lstrcmpiA(entry.szExeFile, name) == 0)
            ids.push_back(entry.th32ProcessID);
    }
    CloseHandle(snapshot);
    return ids;
}

} // namespace

TEST(ConverterDialog, HelpOpensTheHelpFileBesideTheProgram)
{
    // Started from another folder, the help still comes from the program's folder.
    std::string elsewhere = MakeScratchDir("converter-help-cwd");
    GuiProcess app;
    ASSERT_TRUE(app.Start(VelmoraExe(), "", ToWindowsPath(elsewhere)));
    HWND dlg = WaitForMainDialog(app);
    ASSERT_NE(dlg, nullptr);
    std::vector<DWORD> before = ProcessesNamed("hh.exe");

    // Alt+Space opens the system menu; its Help entry has the mnemonic H,
    // typed once the menu shows (the menu's own loop then reads the key).
    PostMessageA(dlg, WM_SYSCOMMAND, SC_KEYMENU, ' ');
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (HWND w : TopWindowsOf(app.Id())) {
                if (ClassName(w) == "#32768")
                    return true;
            }
            return false;
        },
        10000));
    PostMessageA(dlg, WM_CHAR, 'h', 0);

    // The help viewer starts with the help file of the program's folder and
    // shows the title compiled into it.
    HWND viewer = nullptr;
    DWORD viewerId = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (DWORD id : ProcessesNamed("hh.exe")) {
                if (std::find(before.begin(), before.end(), id) != before.end())
                    continue;
                viewerId = id;
                for (HWND w : TopWindowsOf(id)) {
                    if (WindowText(w) == "Velmora Help")
                        viewer = w;
                }
            }
            return viewer != nullptr;
        },
        30000));
    // The shell handed the viewer the full path of the program's help file.
    std::string viewers = RunCommand("ps -eo args | grep -i 'hh.exe'").output;
    EXPECT_NE(viewers.find("hh.exe " + ToWindowsPath(AppDir() + "/velmora.chm")), std::string::npos)
        << viewers;
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, viewerId);
    if (process) {
        TerminateProcess(process, 0);
        CloseHandle(process);
    }
    EXPECT_TRUE(app.IsRunning());
}

TEST(ConverterDialog, HelpFileHoldsTheConverterPages)
{
    std::string dir = MakeScratchDir("converter-help-pages");
    ASSERT_EQ(RunCommand("extract_chmLib " + ShellQuote(AppDir() + "/velmora.chm") + " " + ShellQuote(dir)).exitCode, 0);
    const struct {
        const char* page;
        const char* text;
    } pages[] = {
        {"index.html", "Convert"},
        {"dialog.html", "Proportional"},
        {"settings.html", "H.263 accepts only these sizes"},
        {"output.html", "holiday1.3gp"},
        {"messages.html", "Conversion complete!"},
        {"messages.html", "Can't open input file"},
    };
    for (const auto& p : pages)
        EXPECT_NE(ReadFileBytes(dir + "/" + p.page).find(p.text), std::string::npos) << p.page;
}

TEST(ConverterDialog, TabbingThroughTheButtonsLeavesTheBarEmpty)
{
    // The worker's progress message shares its number with the dialog
    // manager's default-button message; moving over push buttons must not
    // move the bar.
    GuiProcess app;
    ASSERT_TRUE(app.Start(VelmoraExe()));
    HWND dlg = WaitForMainDialog(app);
    ASSERT_NE(dlg, nullptr);
    for (int i = 0; i < 16; ++i) {
        HWND focus = FocusOf(app.ThreadId());
        PressKey(focus ? focus : GetDlgItem(dlg, IDC_INPUT), VK_TAB);
        Sleep(50);
        EXPECT_EQ(ProgressPos(dlg), 0) << "after " << i + 1 << " tabs";
    }
    EXPECT_TRUE(app.IsRunning());
}
