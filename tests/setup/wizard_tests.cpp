// The setup wizard driven as a user drives it: setup.exe runs under Wine on
// the test display, and the test presses its buttons, ticks its boxes, types
// folders and answers its message boxes with window messages.
#include "gtest_win.h"

#include <commctrl.h>
#include <shlobj.h>

#include "gui.h"
#include "media.h"
#include "resource.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

using namespace testsupport;

namespace {

// Buttons of the wizard sheet.
const int kBackButton = 0x3023;
const int kNextButton = 0x3024;
const int kFinishButton = 0x3025;
const int kApplyButton = 0x3021;

struct Buttons {
    bool back, next, finish;
    bool operator==(const Buttons& o) const
    {
        return back == o.back && next == o.next && finish == o.finish;
    }
};

std::ostream& operator<<(std::ostream& out, const Buttons& b)
{
    return out << "{back " << b.back << ", next " << b.next << ", finish " << b.finish << "}";
}

bool Usable(HWND window)
{
    return window && IsWindowVisible(window) && IsWindowEnabled(window);
}

enum class CloseWay { CancelButton, Escape, AltF4, CloseBox, CloseMessage };

const char* Name(CloseWay way)
{
    switch (way) {
    case CloseWay::CancelButton: return "Cancel button";
    case CloseWay::Escape: return "Esc";
    case CloseWay::AltF4: return "Alt+F4";
    case CloseWay::CloseBox: return "close box";
    case CloseWay::CloseMessage: return "WM_CLOSE";
    }
    return "";
}

const CloseWay kCloseWays[] = {CloseWay::CancelButton, CloseWay::Escape, CloseWay::AltF4,
                               CloseWay::CloseBox, CloseWay::CloseMessage};

const char kCancelQuestion[] = "Setup is not complete. Exit setup?";

class Wizard {
public:
    bool Start(const std::string& workingFolder = "")
    {
        if (!process.Start(ToWindowsPath(BuildDir() + "/setup.exe"), "", workingFolder))
            return false;
        sheet = process.WaitForWindow("", 60000, [](HWND w) {
            return GetDlgItem(w, kNextButton) != nullptr;
        });
        return sheet != nullptr;
    }

    HWND Page() const
    {
        return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    }

    // The template of the page shown, told by a control only that page has.
    int PageTemplate() const
    {
        HWND page = Page();
        if (!page)
            return 0;
        if (GetDlgItem(page, IDC_WELCOME_TEXT))
            return IDD_WELCOME_PAGE;
        if (GetDlgItem(page, IDC_AGREE))
            return IDD_LICENSE_PAGE;
        if (GetDlgItem(page, IDC_TARGET_DIR))
            return IDD_SERVER_SETUP_PAGE;
        if (GetDlgItem(page, IDC_LAUNCH))
            return IDD_FINISH_PAGE;
        return 0;
    }

    bool WaitForPage(int templateId)
    {
        return WaitUntil([&] { return PageTemplate() == templateId; }, 10000);
    }

    Buttons CurrentButtons() const
    {
        return {Usable(GetDlgItem(sheet, kBackButton)), Usable(GetDlgItem(sheet, kNextButton)),
                Usable(GetDlgItem(sheet, kFinishButton))};
    }

    // Waits until the wizard has handled every message posted to it before
    // now: a marker posted behind them, a change of the pushed state of the
    // sheet's hidden Help button, has taken effect. Should one of them open a
    // modal box, the box's own loop handles the marker, so the box is there.
    bool Drained() const
    {
        HWND marker = GetDlgItem(sheet, IDHELP);
        auto pushed = [&] { return (SendMessageA(marker, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0; };
        if (!marker || IsWindowVisible(marker))
            return false;
        const bool before = pushed();
        PostMessageA(marker, BM_SETSTATE, !before, 0);
        return WaitUntil([&] { return pushed() != before; }, 10000);
    }

    // The pages post their button requests: wait until they have arrived,
    // then until the wizard has handled what was posted until then, and
    // what that posted in turn.
    Buttons SettledButtons(const Buttons& expected)
    {
        WaitUntil([&] { return CurrentButtons() == expected; }, 5000);
        EXPECT_TRUE(Drained() && Drained());
        return CurrentButtons();
    }

    // Presses a wizard button as a user can: only when it is usable.
    void Press(int id)
    {
        ASSERT_TRUE(Usable(GetDlgItem(sheet, id))) << "button " << std::hex << id;
        PressButton(sheet, id);
    }

    // From the start: Next, then "I agree." ticked on the licence page.
    void AdvanceToTickedLicence()
    {
        ASSERT_TRUE(WaitForPage(IDD_WELCOME_PAGE));
        SettledButtons({false, true, false});
        Press(kNextButton);
        ASSERT_TRUE(WaitForPage(IDD_LICENSE_PAGE));
        ClickControl(Page(), IDC_AGREE);
        ASSERT_EQ(SettledButtons({true, true, false}), (Buttons{true, true, false}));
    }

    // From the start to the destination-folder page.
    void AdvanceToDestination()
    {
        ASSERT_NO_FATAL_FAILURE(AdvanceToTickedLicence());
        Press(kNextButton);
        ASSERT_TRUE(WaitForPage(IDD_SERVER_SETUP_PAGE));
    }

    // Closes the wizard one of the ways a user can, at the control given
    // (the one with the focus) for the keys.
    void Close(CloseWay way, HWND control)
    {
        switch (way) {
        case CloseWay::CancelButton:
            PressButton(sheet, IDCANCEL);
            break;
        case CloseWay::Escape:
            PostMessageA(control, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
            PostMessageA(control, WM_KEYUP, VK_ESCAPE, 0xC0010001);
            break;
        case CloseWay::AltF4:
            // F4 with Alt held: the context bit (29) says Alt is down.
            PostMessageA(control, WM_SYSKEYDOWN, VK_F4, 0x203E0001);
            PostMessageA(control, WM_SYSKEYUP, VK_F4, 0xE03E0001);
            break;
        case CloseWay::CloseBox:
            // What the title bar's close box and the system menu's Close send.
            PostMessageA(sheet, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        case CloseWay::CloseMessage:
            PostMessageA(sheet, WM_CLOSE, 0, 0);
            break;
        }
    }

    // Where a key pressed now goes: the control with the focus, or the page
    // while another program on the display holds the activation.
    HWND KeyTarget() const
    {
        HWND focus = FocusOf(process.ThreadId());
        return focus && IsChild(sheet, focus) ? focus : Page();
    }

    // The cancel question, asked once, answered No: the wizard stays.
    void AnswerTheQuestionNo()
    {
        HWND box = process.WaitForMessageBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(MessageBoxText(box), kCancelQuestion);
        EXPECT_EQ(WindowText(box), "setup");
        EXPECT_NE(GetDlgItem(box, IDYES), nullptr);
        EXPECT_NE(GetDlgItem(box, IDNO), nullptr);
        GuiProcess::Answer(box, IDNO);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }, 5000));
        // Every close posted before has been handled: none asked again.
        ASSERT_TRUE(Drained() && Drained());
        EXPECT_EQ(process.WaitForMessageBox("", 0), nullptr) << "asked a second time";
        EXPECT_TRUE(process.IsRunning());
    }

    // Cancel (or another way of closing), the cancel question, and Yes: the
    // program must end.
    void CancelWithYes(CloseWay way = CloseWay::CancelButton)
    {
        Close(way, KeyTarget());
        HWND box = process.WaitForMessageBox(kCancelQuestion);
        ASSERT_NE(box, nullptr);
        GuiProcess::Answer(box, IDYES);
        EXPECT_TRUE(process.WaitForExit(20000));
    }

    GuiProcess process;
    HWND sheet = nullptr;
};

void Screenshot(const std::string& name)
{
    std::string dir = BuildDir() + "/scratch/setup_wizard_shots";
    RunCommand("mkdir -p " + ShellQuote(dir));
    RunCommand("import -window root " + ShellQuote(dir + "/" + name + ".png"));
}

bool LinuxPathExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

const Buttons kWelcomeButtons{false, true, false};
const Buttons kBackOnly{true, false, false};
const Buttons kBackAndNext{true, true, false};
const Buttons kBackAndFinish{true, false, true};

} // namespace

TEST(SetupWizard, PagesInOrderWithTheirButtonsAndTexts)
{
    Wizard w;
    ASSERT_TRUE(w.Start());
    // Wizard without Help and Apply buttons.
    EXPECT_FALSE(Usable(GetDlgItem(w.sheet, IDHELP)));
    EXPECT_FALSE(Usable(GetDlgItem(w.sheet, kApplyButton)));

    ASSERT_TRUE(w.WaitForPage(IDD_WELCOME_PAGE));
    EXPECT_EQ(w.SettledButtons(kWelcomeButtons), kWelcomeButtons);
    HWND welcome = w.Page();
    // A wizard shows the title of the page in its caption.
    EXPECT_EQ(WindowText(w.sheet), "Welcome!");
    EXPECT_EQ(ControlText(welcome, IDC_WELCOME_TEXT),
              "Welcome to the Velmora setup program. This program will install Velmora on your computer.");
    EXPECT_EQ(WindowText(welcome), "Welcome!");
    Screenshot("1-welcome");
    w.Press(kNextButton);

    // Licence: Next only while "I agree." is ticked.
    ASSERT_TRUE(w.WaitForPage(IDD_LICENSE_PAGE));
    HWND licence = w.Page();
    EXPECT_EQ(w.SettledButtons(kBackOnly), kBackOnly);
    EXPECT_EQ(WindowText(w.sheet), "License Agreement");
    EXPECT_EQ(ControlText(licence, IDC_AGREE), "I agree.");
    EXPECT_FALSE(IsChecked(licence, IDC_AGREE));
    HWND text = GetDlgItem(licence, IDC_LICENSE_TEXT);
    EXPECT_EQ(WindowText(text), ReadFileBytes(SourceDir() + "/setup/license.txt"));
    EXPECT_TRUE(GetWindowLongA(text, GWL_STYLE) & ES_READONLY);
    Screenshot("2-licence");

    ClickControl(licence, IDC_AGREE);
    EXPECT_EQ(w.SettledButtons(kBackAndNext), kBackAndNext);
    EXPECT_TRUE(IsChecked(licence, IDC_AGREE));
    ClickControl(licence, IDC_AGREE);
    EXPECT_EQ(w.SettledButtons(kBackOnly), kBackOnly);
    // Space on the box does what a click does.
    HWND agree = GetDlgItem(licence, IDC_AGREE);
    PostMessageA(agree, WM_KEYDOWN, VK_SPACE, 0x00390001);
    PostMessageA(agree, WM_KEYUP, VK_SPACE, 0xC0390001);
    EXPECT_EQ(w.SettledButtons(kBackAndNext), kBackAndNext);
    EXPECT_TRUE(IsChecked(licence, IDC_AGREE));

    // The tick survives Back and Next.
    w.Press(kBackButton);
    ASSERT_TRUE(w.WaitForPage(IDD_WELCOME_PAGE));
    EXPECT_EQ(w.SettledButtons(kWelcomeButtons), kWelcomeButtons);
    w.Press(kNextButton);
    ASSERT_TRUE(w.WaitForPage(IDD_LICENSE_PAGE));
    EXPECT_TRUE(IsChecked(w.Page(), IDC_AGREE));
    EXPECT_EQ(w.SettledButtons(kBackAndNext), kBackAndNext);
    w.Press(kNextButton);

    ASSERT_TRUE(w.WaitForPage(IDD_SERVER_SETUP_PAGE));
    HWND destination = w.Page();
    EXPECT_EQ(w.SettledButtons(kBackAndNext), kBackAndNext);
    EXPECT_EQ(WindowText(w.sheet), "Choose destination folder");
    EXPECT_EQ(ControlText(destination, IDC_SERVER_SETUP_TEXT),
              "Select the folder where you would like Velmora to be installed. Click Next to continue.");
    EXPECT_EQ(ControlText(destination, IDC_BROWSE), "Browse...");
    Screenshot("3-destination");
    SetControlText(destination, IDC_TARGET_DIR, ToWindowsPath(BuildDir()));
    w.Press(kNextButton);

    ASSERT_TRUE(w.WaitForPage(IDD_FINISH_PAGE));
    HWND finish = w.Page();
    EXPECT_EQ(w.SettledButtons(kBackAndFinish), kBackAndFinish);
    EXPECT_EQ(WindowText(w.sheet), "Finish");
    EXPECT_EQ(ControlText(finish, IDC_FINISH_TEXT), "Click Finish to install Velmora and exit setup program.");
    EXPECT_EQ(ControlText(finish, IDC_LAUNCH), "Launch Velmora");
    EXPECT_FALSE(IsChecked(finish, IDC_LAUNCH));
    Screenshot("4-finish");

    // Back from the finish page: the destination page with Back and Next, its text kept.
    w.Press(kBackButton);
    ASSERT_TRUE(w.WaitForPage(IDD_SERVER_SETUP_PAGE));
    EXPECT_EQ(w.SettledButtons(kBackAndNext), kBackAndNext);
    EXPECT_EQ(ControlText(w.Page(), IDC_TARGET_DIR), ToWindowsPath(BuildDir()));

    w.CancelWithYes();
}

// Every way of closing the wizard before Finish asks the cancel question, once;
// No keeps the page with its tick or typed folder and its buttons.
TEST(SetupWizard, EveryWayOfClosingAsksOnceAndNoKeepsThePageAsItWas)
{
    Wizard w;
    ASSERT_TRUE(w.Start());
    ASSERT_NO_FATAL_FAILURE(w.AdvanceToTickedLicence());
    HWND licence = w.Page();
    for (CloseWay way : kCloseWays) {
        SCOPED_TRACE(std::string("licence page, ") + Name(way));
        w.Close(way, w.KeyTarget());
        ASSERT_NO_FATAL_FAILURE(w.AnswerTheQuestionNo());
        EXPECT_EQ(w.PageTemplate(), IDD_LICENSE_PAGE);
        EXPECT_TRUE(IsChecked(licence, IDC_AGREE));
        EXPECT_EQ(w.SettledButtons(kBackAndNext), kBackAndNext);
    }

    w.Press(kNextButton);
    ASSERT_TRUE(w.WaitForPage(IDD_SERVER_SETUP_PAGE));
    HWND destination = w.Page();
    const std::string typed = "C:\\Typed but not yet checked";
    SetControlText(destination, IDC_TARGET_DIR, typed);
    for (CloseWay way : kCloseWays) {
        SCOPED_TRACE(std::string("destination page, ") + Name(way));
        w.Close(way, GetDlgItem(destination, IDC_TARGET_DIR));
        ASSERT_NO_FATAL_FAILURE(w.AnswerTheQuestionNo());
        EXPECT_EQ(w.PageTemplate(), IDD_SERVER_SETUP_PAGE);
        EXPECT_EQ(ControlText(destination, IDC_TARGET_DIR), typed);
        EXPECT_EQ(w.SettledButtons(kBackAndNext), kBackAndNext);
    }

    // Closes queued one behind the other (Alt+F4 pressed twice, then the close
    // box) come while the question is shown: still one question.
    {
        SCOPED_TRACE("closes queued together");
        HWND edit = GetDlgItem(destination, IDC_TARGET_DIR);
        w.Close(CloseWay::AltF4, edit);
        w.Close(CloseWay::AltF4, edit);
        w.Close(CloseWay::CloseBox, edit);
        w.Close(CloseWay::CloseMessage, edit);
        ASSERT_NO_FATAL_FAILURE(w.AnswerTheQuestionNo());
        EXPECT_EQ(w.PageTemplate(), IDD_SERVER_SETUP_PAGE);
        EXPECT_EQ(ControlText(destination, IDC_TARGET_DIR), typed);
    }
    w.CancelWithYes();
}

namespace {

bool UninstallEntryExists()
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Velmora", 0,
                      KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

} // namespace

// Yes to the question, however the wizard was closed and on whichever page,
// ends the setup program with nothing installed.
TEST(SetupWizard, CloseAnsweredYesEndsTheSetupWithNothingInstalled)
{
    std::string scratch = MakeScratchDir("setup_wizard_close");
    std::string target = ToWindowsPath(scratch) + "\\Target";
    bool entryBefore = UninstallEntryExists();
    struct Case {
        int page;
        CloseWay way;
    };
    const Case cases[] = {
        {IDD_WELCOME_PAGE, CloseWay::CloseMessage},
        {IDD_LICENSE_PAGE, CloseWay::CloseBox},
        {IDD_SERVER_SETUP_PAGE, CloseWay::AltF4},
        {IDD_FINISH_PAGE, CloseWay::AltF4},
        {IDD_FINISH_PAGE, CloseWay::CloseMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("page ") + std::to_string(c.page) + ", " + Name(c.way));
        Wizard w;
        ASSERT_TRUE(w.Start());
        if (c.page == IDD_WELCOME_PAGE)
            ASSERT_TRUE(w.WaitForPage(IDD_WELCOME_PAGE));
        else if (c.page == IDD_LICENSE_PAGE)
            ASSERT_NO_FATAL_FAILURE(w.AdvanceToTickedLicence());
        else
            ASSERT_NO_FATAL_FAILURE(w.AdvanceToDestination());
        if (c.page == IDD_SERVER_SETUP_PAGE || c.page == IDD_FINISH_PAGE)
            SetControlText(w.Page(), IDC_TARGET_DIR, target);
        if (c.page == IDD_FINISH_PAGE) {
            w.Press(kNextButton);
            ASSERT_TRUE(w.WaitForPage(IDD_FINISH_PAGE));
            EXPECT_EQ(w.SettledButtons(kBackAndFinish), kBackAndFinish);
        }
        ASSERT_NO_FATAL_FAILURE(w.CancelWithYes(c.way));
        EXPECT_FALSE(LinuxPathExists(scratch + "/Target"));
    }
    if (!entryBefore) {
        EXPECT_FALSE(UninstallEntryExists());
    }
}

TEST(SetupWizard, DestinationDefaultsToProgramFilesAndNextChecksTheFolder)
{
    std::string scratch = MakeScratchDir("setup_wizard_next");
    std::string scratchWin = ToWindowsPath(scratch);
    WriteFileBytes(scratch + "/file", "x");

    std::string slashed = scratchWin;
    for (char& ch : slashed)
        ch = ch == '\\' ? '/' : ch;

    // Started in the scratch folder, where a relative path would be probed.
    Wizard w;
    ASSERT_TRUE(w.Start(scratchWin));
    ASSERT_NO_FATAL_FAILURE(w.AdvanceToDestination());
    HWND page = w.Page();

    char programFiles[MAX_PATH] = "";
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, programFiles, CSIDL_PROGRAM_FILES, FALSE));
    std::string byDefault = std::string(programFiles) + "\\Velmora";
    EXPECT_EQ(ControlText(page, IDC_TARGET_DIR), byDefault);
    // C: of the prefix, where the default lies.
    const char* prefix = getenv("WINEPREFIX");
    std::string driveC = std::string(prefix ? prefix : "") + "/drive_c";
    ASSERT_EQ(byDefault.compare(0, 3, "C:\\"), 0);
    std::string byDefaultLinux = driveC + "/" + byDefault.substr(3);
    for (char& ch : byDefaultLinux)
        ch = ch == '\\' ? '/' : ch;
    // An earlier installation into this prefix (a manual run) may have made it.
    if (LinuxPathExists(byDefaultLinux))
        byDefaultLinux.clear();

    // A user's file in the folder whose name a best-fit conversion makes of
    // "Łódź" on a code page without "Ł" and "ź": the page must see the letters
    // typed, and refuse them when the ANSI code page cannot hold them.
    const std::string lodz = "\xc5\x81\xc3\xb3" "d\xc5\xba";  // Łódź, UTF-8
    const std::string lookAlike = scratch + "/L\xc3\xb3" "dz";  // Lódz
    const bool codePageHoldsLodz = !ToAnsiCodePage(lodz).empty();
    RunCommand("mkdir " + ShellQuote(lookAlike));
    WriteFileBytes(lookAlike + "/app.dat", "the user's own");

    struct Case {
        std::string typed;  // UTF-8
        bool passes;
        std::string mustNotExist; // Linux path that the check must not leave behind
    };
    const Case cases[] = {
        {byDefault, true, byDefaultLinux},                                  // the default
        {scratchWin, true, ""},                                             // existing folder
        {scratchWin + "\\", true, ""},                                      // trailing backslash
        {scratchWin + "\\New", true, scratch + "/New"},                     // creatable last level
        {scratchWin + "\\New\\", true, scratch + "/New"},
        {scratchWin + "\\file", true, ""},                                  // last level is a file
        {scratchWin + "\\A\\B", false, scratch + "/A"},                     // missing middle level
        {scratchWin + "\\file\\B", false, ""},                              // a file in the middle
        {"\\\\server\\share\\Velmora", false, ""},                          // network path
        {"Q:\\Velmora", false, ""},                                         // no such drive
        {slashed, true, ""},                                                // forward slashes after the drive
        // Not a full path: it would depend on the current folder or drive.
        {"", false, ""},                                                    // empty
        {"\\velmora-probe", false, ""},                                     // leading backslash: current drive
        {"relA", false, scratch + "/relA"},                                 // relative
        {"relA\\sub", false, scratch + "/relA"},
        {"C:relA", false, driveC + "/relA"},                                // drive-relative
        {scratchWin + "\\" + lodz, codePageHoldsLodz, scratch + "/" + lodz},   // letters outside the code page
        // A last component ending in a dot or a space, which Windows drops.
        {scratchWin + "\\Velmora.", false, scratch + "/Velmora"},
        {scratchWin + "\\Velmora  ", false, scratch + "/Velmora"},
        {scratchWin + "\\Velmora.\\", false, scratch + "/Velmora"},
        {scratchWin + "\\Velmora.1", true, scratch + "/Velmora.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("folder \"" + c.typed + "\"");
        SetWindowTextUtf8(GetDlgItem(page, IDC_TARGET_DIR), c.typed);
        w.Press(kNextButton);
        if (c.passes) {
            ASSERT_TRUE(w.WaitForPage(IDD_FINISH_PAGE));
            w.SettledButtons(kBackAndFinish);
            w.Press(kBackButton);
            ASSERT_TRUE(w.WaitForPage(IDD_SERVER_SETUP_PAGE));
            EXPECT_EQ(w.SettledButtons(kBackAndNext), kBackAndNext);
        } else {
            HWND box = w.process.WaitForMessageBox();
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(MessageBoxText(box), "Can't create target directory.");
            EXPECT_EQ(WindowText(box), "setup");
            EXPECT_NE(GetDlgItem(box, IDOK), nullptr);
            EXPECT_EQ(GetDlgItem(box, IDCANCEL), nullptr);
            GuiProcess::Answer(box, IDOK);
            ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }, 5000));
            EXPECT_EQ(w.PageTemplate(), IDD_SERVER_SETUP_PAGE);
        }
        EXPECT_EQ(WindowTextUtf8(GetDlgItem(page, IDC_TARGET_DIR)), c.typed);
        if (!c.mustNotExist.empty()) {
            EXPECT_FALSE(LinuxPathExists(c.mustNotExist));
        }
    }
    // Nothing but the files the test made is left in the scratch folder.
    EXPECT_EQ(FolderTree(scratch),
              ".\n./L\xc3\xb3" "dz\n./L\xc3\xb3" "dz/app.dat\n./file\n");
    EXPECT_EQ(ReadFileBytes(lookAlike + "/app.dat"), "the user's own");
    w.CancelWithYes();
}

TEST(SetupWizard, BrowseOffersTheFolderBrowserAndAppendsTheProductFolder)
{
    Wizard w;
    ASSERT_TRUE(w.Start());
    ASSERT_NO_FATAL_FAILURE(w.AdvanceToDestination());
    HWND page = w.Page();
    SetControlText(page, IDC_TARGET_DIR, "C:\\Before");

    auto isBrowser = [](HWND window) {
        return FindWindowExA(window, nullptr, "SysTreeView32", nullptr) != nullptr;
    };
    PressButton(page, IDC_BROWSE);
    HWND browser = w.process.WaitForWindow("", 20000, isBrowser);
    ASSERT_NE(browser, nullptr);
    EXPECT_NE(FindWindowExA(browser, nullptr, "Static", "Destination folder"), nullptr);
    Screenshot("5-browser");
    GuiProcess::Answer(browser, IDCANCEL);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(browser); }, 5000));
    EXPECT_EQ(ControlText(page, IDC_TARGET_DIR), "C:\\Before");

    // OK on the folder the browser starts with: the desktop folder.
    PressButton(page, IDC_BROWSE);
    browser = w.process.WaitForWindow("", 20000, isBrowser);
    ASSERT_NE(browser, nullptr);
    GuiProcess::Answer(browser, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(browser); }, 5000));
    char desktop[MAX_PATH] = "";
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, desktop, CSIDL_DESKTOPDIRECTORY, FALSE));
    EXPECT_EQ(ControlText(page, IDC_TARGET_DIR), std::string(desktop) + "\\Velmora");

    // A drive root (the first item under the desktop: Wine's "/", drive Z:)
    // gets the product folder with a single backslash between.
    PressButton(page, IDC_BROWSE);
    browser = w.process.WaitForWindow("", 20000, isBrowser);
    ASSERT_NE(browser, nullptr);
    HWND tree = FindWindowExA(browser, nullptr, "SysTreeView32", nullptr);
    LRESULT top = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
    LRESULT drive = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, top);
    ASSERT_NE(drive, 0);
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, drive);
    GuiProcess::Answer(browser, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(browser); }, 5000));
    EXPECT_EQ(ControlText(page, IDC_TARGET_DIR), "Z:\\Velmora");
    w.CancelWithYes();
}

namespace {

// The text of an item of another process's tree view: TVM_GETITEMW with the
// item record and its text buffer placed in that process's memory.
std::string TreeItemText(HANDLE process, HWND tree, LRESULT item)
{
    const int chars = 512;
    BYTE* remote = static_cast<BYTE*>(
        VirtualAllocEx(process, nullptr, sizeof(TVITEMW) + chars * sizeof(WCHAR), MEM_COMMIT, PAGE_READWRITE));
    if (!remote)
        return "";
    TVITEMW record = {};
    record.mask = TVIF_TEXT | TVIF_HANDLE;
    record.hItem = reinterpret_cast<HTREEITEM>(item);
    record.pszText = reinterpret_cast<LPWSTR>(remote + sizeof record);
    record.cchTextMax = chars;
    WCHAR text[chars] = {};
    std::string utf8;
    if (WriteProcessMemory(process, remote, &record, sizeof record, nullptr) &&
        SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(remote)) &&
        ReadProcessMemory(process, remote + sizeof record, text, sizeof text - sizeof(WCHAR), nullptr)) {
        char bytes[chars * 3];
        if (WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, sizeof bytes, nullptr, nullptr) > 0)
            utf8 = bytes;
    }
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    return utf8;
}

// Selects a folder of the Linux file system in the folder browser's tree: the
// first item under the desktop is Wine's "/" (drive Z:), then each folder of
// the path is looked for, by its name, among the children of the one before,
// which the browser lists when it is expanded.
bool SelectFolderInBrowser(HANDLE process, HWND browser, const std::string& linuxPath)
{
    HWND tree = FindWindowExA(browser, nullptr, "SysTreeView32", nullptr);
    LRESULT item = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
    item = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, item);
    std::string rest = linuxPath.substr(1);
    while (item && !rest.empty()) {
        std::string name = rest.substr(0, rest.find('/'));
        rest.erase(0, name.size() + 1);
        SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, item);
        LRESULT parent = item;
        item = 0;
        for (LRESULT child = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, parent); child && !item;
             child = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, child))
            if (TreeItemText(process, tree, child) == name)
                item = child;
    }
    return item && SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, item);
}

} // namespace

// A folder chosen with Browse comes back as it is named and meets the rule
// for typed text: a folder whose name the ANSI code page cannot hold (Łódź on
// a Western European system) is refused at once with the edit left as it was,
// never taken as the look-alike folder that the ANSI functions would name (an
// existing Lódz, holding a user's files); one that the code page holds is
// taken with the product folder appended.
TEST(SetupWizard, DestinationChosenWithBrowseMeetsTheRuleForTypedText)
{
    std::string scratch = MakeScratchDir("setup_wizard_browse");
    const std::string lodz = "\xc5\x81\xc3\xb3" "d\xc5\xba";   // Łódź, UTF-8
    const std::string lookAlike = "L\xc3\xb3" "dz";            // Lódz
    const std::string videos = "Vid\xc3\xa9" "os";             // Vidéos
    ASSERT_FALSE(ToAnsiCodePage(videos).empty());
    for (const std::string& folder : {lodz, lookAlike, videos})
        RunCommand("mkdir " + ShellQuote(scratch + "/" + folder));
    WriteFileBytes(scratch + "/" + lookAlike + "/app.dat", "the user's own");
    const bool codePageHoldsLodz = !ToAnsiCodePage(lodz).empty();

    Wizard w;
    ASSERT_TRUE(w.Start());
    ASSERT_NO_FATAL_FAILURE(w.AdvanceToDestination());
    HWND page = w.Page();
    const std::string before = "C:\\Before";
    SetControlText(page, IDC_TARGET_DIR, before);
    auto isBrowser = [](HWND window) {
        return FindWindowExA(window, nullptr, "SysTreeView32", nullptr) != nullptr;
    };

    const struct {
        std::string folder;  // below the scratch folder, UTF-8
        bool taken;
    } cases[] = {
        {lodz, codePageHoldsLodz},
        {videos, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        SetControlText(page, IDC_TARGET_DIR, before);
        PressButton(page, IDC_BROWSE);
        HWND browser = w.process.WaitForWindow("", 20000, isBrowser);
        ASSERT_NE(browser, nullptr);
        ASSERT_TRUE(SelectFolderInBrowser(w.process.Handle(), browser, scratch + "/" + c.folder));
        GuiProcess::Answer(browser, IDOK);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(browser); }, 5000));
        if (c.taken) {
            ASSERT_TRUE(WaitUntil([&] { return ControlText(page, IDC_TARGET_DIR) != before; }, 5000));
            EXPECT_EQ(WindowTextUtf8(GetDlgItem(page, IDC_TARGET_DIR)),
                      ToWindowsPath(scratch + "/" + c.folder) + "\\Velmora");
        } else {
            HWND box = w.process.WaitForMessageBox();
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(MessageBoxText(box), "Can't create target directory.");
            GuiProcess::Answer(box, IDOK);
            ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }, 5000));
            EXPECT_EQ(ControlText(page, IDC_TARGET_DIR), before);
        }
    }
    // The folder browsed to last passes Next.
    w.Press(kNextButton);
    ASSERT_TRUE(w.WaitForPage(IDD_FINISH_PAGE));
    EXPECT_EQ(ReadFileBytes(scratch + "/" + lookAlike + "/app.dat"), "the user's own");
    EXPECT_EQ(FolderTree(scratch), ".\n./L\xc3\xb3" "dz\n./L\xc3\xb3" "dz/app.dat\n./Vid\xc3\xa9" "os\n./\xc5\x81\xc3\xb3" "d\xc5\xba\n");
    w.CancelWithYes();
}
