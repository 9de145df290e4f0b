// A keyboard user converting: keys typed on the X display reach whatever
// control has the focus, as a person's keys do, during and after a conversion.
#include "gtest_win.h"

#include <string>

#include "velmora_app.h"

using namespace velmoratest;

namespace {

const char kExitQuestion[] = "Are you sure you want to exit?";
const char kOverwrite[] = "Target file exists. Overwrite?";

// Types a key (an xdotool key name) on the display into a top-level window,
// as the keyboard does: Wine hands it to the control that has the focus, or
// to nothing when no control has it. A key that arrives while another window
// is in front is dropped, and other programs on the display may take the
// activation at any time: when the window lost the activation before `done`
// held, the key is typed again once the window is in front, unless it had
// arrived (a key that arrived and did nothing is a failure).
bool TypeKey(HWND window, const std::string& key, const std::function<bool()>& done)
{
    HANDLE xid = GetPropA(window, "__wine_x11_whole_window");
    if (!xid)
        return false;
    const std::string command = "xdotool key --window " + std::to_string((unsigned long)(ULONG_PTR)xid) +
                                " " + key + " 2>/dev/null";
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!WaitUntil(
                [&] {
                    SetForegroundWindow(window);
                    return GetForegroundWindow() == window;
                },
                10000))
            return false;
        // Back in front after a lost activation: the key may have arrived
        // before it was lost (the window shows its focus again now).
        if (attempt > 0 && WaitUntil(done, 1000))
            return true;
        if (RunCommand(command).exitCode != 0)
            return false;
        bool lost = false;
        if (WaitUntil(
                [&] {
                    lost = lost || (IsWindow(window) && GetForegroundWindow() != window);
                    return done();
                },
                10000))
            return true;
        if (!lost)
            return false;
        printf("%s: the window lost the activation on the way, once more\n", key.c_str());
    }
    return false;
}

// An hour of video at one picture a second: quick to make, and converted
// into large pictures at 15 a second it takes minutes, so the conversion
// surely still runs while the keys are typed.
std::string SlowToConvertInput(const std::string& dir)
{
    std::string path = dir + "/hour.avi";
    MakeMedia("-f lavfi -i testsrc=size=320x240:rate=1:duration=3600 -c:v mpeg4 -q:v 10", path);
    return path;
}

class ConverterKeyboard : public ConverterSession {
protected:
    // The control that has the keyboard focus in the converter.
    HWND Focus() { return FocusOf(app_.ThreadId()); }
    int FocusId()
    {
        HWND focus = Focus();
        return focus ? GetDlgCtrlID(focus) : 0;
    }

    // True when the control `id` has the focus once the dialog is in front
    // (where the dialog puts the focus back when it is activated again).
    bool FocusComesTo(int id)
    {
        return WaitUntil(
            [&] {
                SetForegroundWindow(dlg_);
                return FocusId() == id;
            },
            10000);
    }

    // Moves the focus with Tab, one control at a time, to the control `id`.
    void TabTo(int id)
    {
        for (int step = 0; step < 30 && FocusId() != id; ++step) {
            HWND before = Focus();
            ASSERT_TRUE(TypeKey(dlg_, "Tab", [&] { return Focus() != before && Focus() != nullptr; }))
                << "Tab did not move the focus from control " << FocusId();
        }
        ASSERT_EQ(FocusId(), id);
    }

    // Tab to Convert and Space, as a keyboard user starts a conversion.
    void ConvertWithKeys()
    {
        // The input field has the focus when the dialog comes to the front.
        ASSERT_TRUE(WaitUntil(
            [&] {
                SetForegroundWindow(dlg_);
                return Focus() != nullptr;
            },
            10000));
        TabTo(IDC_CONVERT);
        ASSERT_TRUE(TypeKey(dlg_, "space", [&] { return !IsEnabled(dlg_, IDC_CONVERT); }));
    }
};

} // namespace

// While Convert is disabled the focus waits on Open, an enabled button: Esc
// asks before exiting (No goes on converting), Tab moves on, and Enter opens
// the input chooser instead of ending the running conversion.
TEST_F(ConverterKeyboard, KeysWorkWhileConverting)
{
    TypePaths(SlowToConvertInput(dir_), dir_ + "/hour.3gp");
    Unlink();
    SetControlText(dlg_, IDC_WIDTH, "1408");
    SetControlText(dlg_, IDC_HEIGHT, "1152");
    ConvertWithKeys();
    EXPECT_TRUE(FocusComesTo(IDC_OPEN)) << "focus on " << FocusId();
    ASSERT_TRUE(WaitUntil([&] { return ProgressPos(dlg_) > 0; }, 120000));

    HWND question = nullptr;
    ASSERT_TRUE(TypeKey(dlg_, "Escape", [&] { return (question = app_.WaitForMessageBox(kExitQuestion, 0)); }));
    int progressAtQuestion = ProgressPos(dlg_);
    ASSERT_LT(progressAtQuestion, 100) << "the conversion ended before the question came";
    ASSERT_TRUE(TypeKey(question, "n", [&] { return !IsWindow(question); }));

    // The conversion goes on, Convert stays disabled, the focus is on Open again.
    EXPECT_TRUE(WaitUntil([&] { return ProgressPos(dlg_) > progressAtQuestion; }, 120000));
    EXPECT_TRUE(app_.IsRunning());
    EXPECT_FALSE(IsEnabled(dlg_, IDC_CONVERT));
    EXPECT_TRUE(FocusComesTo(IDC_OPEN)) << "focus on " << FocusId();

    // Tab moves on to the output field.
    EXPECT_TRUE(TypeKey(dlg_, "Tab", [&] { return FocusId() == IDC_OUTPUT; }));
    EXPECT_TRUE(TypeKey(dlg_, "shift+Tab", [&] { return FocusId() == IDC_OPEN; }));

    // Enter on Open opens the input chooser; the conversion goes on.
    HWND chooser = nullptr;
    ASSERT_TRUE(TypeKey(dlg_, "Return", [&] { return (chooser = WaitForFileChooser(app_, 0)); }));
    EXPECT_TRUE(app_.IsRunning());
    ASSERT_TRUE(TypeKey(chooser, "Escape", [&] { return !IsWindow(chooser); }));
    EXPECT_FALSE(IsEnabled(dlg_, IDC_CONVERT));
    EXPECT_TRUE(app_.IsRunning());
    // All of it happened during the conversion.
    EXPECT_LT(ProgressPos(dlg_), 100);
    EXPECT_EQ(app_.WaitForMessageBox(kComplete, 0), nullptr);
}

// Closing "Conversion complete!" with Enter gives the focus back to Convert:
// one more Enter presses Convert (the output exists now, so the overwrite
// question comes) instead of closing the converter.
TEST_F(ConverterKeyboard, EnterAfterTheCompletionBoxPressesConvert)
{
    TypePaths(Input("clip.avi"), dir_ + "/clip.3gp");
    ConvertWithKeys();
    HWND done = app_.WaitForMessageBox(kComplete, 120000);
    ASSERT_NE(done, nullptr);
    ASSERT_TRUE(TypeKey(done, "Return", [&] { return !IsWindow(done); }));
    ASSERT_TRUE(WaitUntil([&] { return IsEnabled(dlg_, IDC_CONVERT); }, 10000));
    EXPECT_TRUE(FocusComesTo(IDC_CONVERT)) << "focus on " << FocusId();
    const std::string converted = ReadFileBytes(dir_ + "/clip.3gp");

    HWND question = nullptr;
    ASSERT_TRUE(TypeKey(dlg_, "Return", [&] {
        return (question = app_.WaitForMessageBox(kOverwrite, 0)) || !app_.IsRunning();
    }));
    ASSERT_NE(question, nullptr) << "Enter closed the converter";
    ASSERT_TRUE(TypeKey(question, "n", [&] { return !IsWindow(question); }));
    EXPECT_TRUE(app_.IsRunning());
    EXPECT_TRUE(IsEnabled(dlg_, IDC_CONVERT));
    EXPECT_TRUE(FocusComesTo(IDC_CONVERT)) << "focus on " << FocusId();
    EXPECT_EQ(ReadFileBytes(dir_ + "/clip.3gp"), converted);
    Expect3gp(dir_ + "/clip.3gp", "mpeg4", 176, 144, "15/1");
}
