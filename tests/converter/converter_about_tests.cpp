// The About dialog opened from the converter's system menu: its texts, the
// e-mail link's colours under the mouse and what a click on the link hands to
// the shell. A recorder program stands in for the mail program and browser.
#include "velmora_app.h"
#include "AboutDlgIds.h"

#include <string>
#include <utility>
#include <vector>

using namespace velmoratest;

namespace {

const int kGroup = IDC_ABOUT_DEVELOPMENT, kName = IDC_ABOUT_NAME, kCopyright = IDC_ABOUT_COPYRIGHT,
          kVersion = IDC_ABOUT_VERSION, kLink = IDC_ABOUT_EMAIL;

// The text of a key in the shipped text table (UTF-16LE with a byte-order
// mark, CR LF lines), in UTF-8.
std::string ShippedText(const std::string& key)
{
    std::string bytes = ReadFileBytes(AppDir() + "/app.dat");
    std::vector<WCHAR> units;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        units.push_back(WCHAR((unsigned char)bytes[i] | ((unsigned char)bytes[i + 1] << 8)));
    units.push_back(0);
    std::vector<char> utf8(units.size() * 3 + 1);
    WideCharToMultiByte(CP_UTF8, 0, units.data(), -1, utf8.data(), utf8.size(), nullptr, nullptr);
    std::string all = utf8.data();
    std::string prefix = key + "=";
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find("\r\n", start);
        if (end == std::string::npos)
            end = all.size();
        if (all.compare(start, prefix.size(), prefix) == 0)
            return all.substr(start + prefix.size(), end - start - prefix.size());
        start = end + 2;
    }
    return "";
}

// Counts the pixels of a control that have exactly this colour.
int PixelsOfColour(HWND control, COLORREF colour)
{
    std::vector<COLORREF> pixels = ScreenPixels(control);
    int n = 0;
    for (COLORREF p : pixels)
        n += p == colour;
    return n;
}

const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kRed = RGB(255, 0, 0);

class AboutTest : public ConverterSession {
protected:
    void SetUp() override
    {
        ConverterSession::SetUp();
        if (!HasFatalFailure())
            OpenAbout();
    }

    void OpenAbout()
    {
        PostMessageA(dlg_, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
        about_ = app_.WaitForWindow(
            "", 30000, [](HWND w) { return GetDlgItem(w, kLink) != nullptr; });
        ASSERT_TRUE(about_ != nullptr);
        link_ = GetDlgItem(about_, kLink);
        ASSERT_TRUE(link_ != nullptr);
        // Into the screen's bottom right corner, away from where other tests'
        // windows open, and above them, so that the pointer and the screen
        // pixels there belong to this dialog.
        RECT r;
        GetWindowRect(about_, &r);
        int x = 1020 - (r.right - r.left), y = 764 - (r.bottom - r.top);
        SetWindowPos(about_, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
        ASSERT_TRUE(WaitUntil(
            [&] {
                GetWindowRect(about_, &r);
                return r.left == x && r.top == y;
            },
            5000));
    }

    // The cursor that the About dialog's thread shows. The display shows the
    // cursor of the active program, so the dialog is brought to the front.
    HCURSOR ShownCursor()
    {
        CURSORINFO info{};
        info.cbSize = sizeof info;
        WaitUntil(
            [&] {
                SetForegroundWindow(about_);
                return GetCursorInfo(&info) && info.hCursor != nullptr &&
                       GetForegroundWindow() == about_;
            },
            5000);
        return info.hCursor;
    }

    // Rests the cursor outside both dialogs, in the top right corner.
    void CursorAway() { SetCursorPos(1020, 4); }

    HWND about_ = nullptr;
    HWND link_ = nullptr;
};

TEST_F(AboutTest, ShowsTheTextsOfTheTextTable)
{
    EXPECT_EQ(WindowText(about_), "About");
    EXPECT_EQ(ControlText(about_, kGroup), "Development");
    EXPECT_EQ(ControlText(about_, kName), "Velmora");
    EXPECT_EQ(ControlText(about_, kVersion), "Version 1.0");
    std::string copyright = ShippedText("Copyright");
    std::string email = ShippedText("Email");
    ASSERT_FALSE(copyright.empty());
    ASSERT_GT(email.find('@'), 0u);
    ASSERT_NE(email.find('@'), std::string::npos);
    EXPECT_EQ(WindowTextUtf8(GetDlgItem(about_, kCopyright)), copyright);
    EXPECT_EQ(WindowTextUtf8(link_), email);
    EXPECT_EQ(ControlText(about_, IDOK), "OK");
    // The label before the link keeps its template text.
    EXPECT_TRUE(ChildWithText(about_, "email:") != nullptr);
    // The main dialog is disabled while the About box is open.
    EXPECT_FALSE(IsWindowEnabled(dlg_));

    // OK ends the dialog; opening it again shows a fresh one.
    PressButton(about_, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(about_); }, 10000));
    EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(dlg_) != FALSE; }, 5000));
    OpenAbout();
    EXPECT_EQ(WindowTextUtf8(link_), email);
}

TEST_F(AboutTest, LinkTurnsRedWhileTheCursorRestsOnIt)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first opening" : "second opening");
        CursorAway();
        ASSERT_TRUE(WaitUntil([&] { return PixelsOfColour(link_, kBlue) > 0; }, 5000));
        EXPECT_EQ(PixelsOfColour(link_, kRed), 0);

        RECT r;
        GetWindowRect(link_, &r);
        SetCursorPos(r.left + 3, (r.top + r.bottom) / 2);
        EXPECT_TRUE(WaitUntil([&] { return PixelsOfColour(link_, kRed) > 0; }, 5000));
        EXPECT_EQ(PixelsOfColour(link_, kBlue), 0);
        // Only the link takes the colours; its label and the other texts do not.
        for (HWND other : {ChildWithText(about_, "email:"), GetDlgItem(about_, kVersion),
                           GetDlgItem(about_, kCopyright), GetDlgItem(about_, kName)}) {
            ASSERT_TRUE(other != nullptr);
            EXPECT_EQ(PixelsOfColour(other, kRed), 0);
            EXPECT_EQ(PixelsOfColour(other, kBlue), 0);
        }

        // The link shows a cursor of its own (the hand), the rest of the
        // dialog the normal one.
        HCURSOR overLink = ShownCursor();
        EXPECT_TRUE(overLink != nullptr);
        SetCursorPos(r.left + 3, r.bottom + 12);
        EXPECT_TRUE(WaitUntil([&] { return ShownCursor() != overLink; }, 5000));

        CursorAway();
        EXPECT_TRUE(WaitUntil([&] { return PixelsOfColour(link_, kBlue) > 0; }, 5000));
        EXPECT_EQ(PixelsOfColour(link_, kRed), 0);

        // Close and open again: the new link starts blue.
        PressButton(about_, IDOK);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(about_); }, 10000));
        OpenAbout();
    }
}

// Registers the recorder as the shell's handler of "mailto:" and
// "velmoratest:" addresses and of ".vlt" files while a test runs.
class ShellHandlers {
public:
    explicit ShellHandlers(const std::string& logPath)
    {
        std::string command = "\"" + ToWindowsPath(LINK_RECORDER_PATH) + "\" \"" +
                              ToWindowsPath(logPath) + "\" \"%1\"";
        saved_ = ReadCommand("mailto");
        SetCommand("mailto", command);
        SetValue("velmoratest", "", "URL:Velmora test");
        SetValue("velmoratest", "URL Protocol", "");
        SetCommand("velmoratest", command);
        SetValue(".vlt", "", "VelmoraTestLink");
        SetCommand("VelmoraTestLink", command);
    }
    ~ShellHandlers()
    {
        if (!saved_.empty())
            SetCommand("mailto", saved_);
    }

private:
    static void SetValue(const std::string& key, const char* name, const std::string& value)
    {
        HKEY k;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE,
                                  nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(k, *name ? name : nullptr, 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(value.c_str()), value.size() + 1);
        RegCloseKey(k);
    }
    static void SetCommand(const std::string& cls, const std::string& command)
    {
        SetValue(cls + "\\shell\\open\\command", "", command);
    }
    static std::string ReadCommand(const std::string& cls)
    {
        char value[1024] = {};
        LONG size = sizeof value;
        if (RegQueryValueA(HKEY_CLASSES_ROOT, (cls + "\\shell\\open\\command").c_str(), value,
                           &size) != ERROR_SUCCESS)
            return "";
        return value;
    }
    std::string saved_;
};

TEST_F(AboutTest, ClickHandsTheTargetToTheShell)
{
    std::string log = dir_ + "/targets.log";
    ShellHandlers handlers(log);
    // A file named with a leading "@" in the converter's working folder.
    WriteFileBytes(dir_ + "/@velmora-link.vlt", "link");
    app_.Kill();
    ASSERT_TRUE(app_.Start(VelmoraExe(), "", ToWindowsPath(dir_)));
    dlg_ = WaitForMainDialog(app_);
    ASSERT_TRUE(dlg_ != nullptr);
    OpenAbout();

    std::string email = ShippedText("Email");
    struct Case {
        std::string text;   // the link's text (empty: the shipped one)
        std::string target; // what the shell must be given
        bool suffixOnly;    // the handler gets a full path ending in target
    } cases[] = {
        {"", "mailto:" + email, false},
        {"@velmora-link.vlt", "\\@velmora-link.vlt", true},
        {"velmoratest:page", "velmoratest:page", false},
    };
    size_t lines = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.empty() ? "shipped address" : c.text);
        if (!c.text.empty())
            SetWindowTextUtf8(link_, c.text);
        // A click through the dialog's own message loop (a click through the
        // display could land on another test's window).
        PostMessageA(link_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
        PostMessageA(link_, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
        std::string got;
        ASSERT_TRUE(WaitUntil(
            [&] {
                std::string all = ReadFileBytes(log);
                size_t count = 0, pos = 0, prev = 0;
                while ((pos = all.find('\n', prev)) != std::string::npos) {
                    if (++count == lines + 1)
                        got = all.substr(prev, pos - prev);
                    prev = pos + 1;
                }
                return count > lines;
            },
            15000));
        ++lines;
        if (c.suffixOnly) {
            ASSERT_GE(got.size(), c.target.size());
            EXPECT_EQ(got.substr(got.size() - c.target.size()), c.target) << got;
            EXPECT_EQ(got.find("mailto:"), std::string::npos);
        } else {
            EXPECT_EQ(got, c.target);
        }
        // The About dialog stays open.
        EXPECT_TRUE(IsWindowVisible(about_));
    }
}

} // namespace
