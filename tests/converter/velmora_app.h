// Starting the real converter and reaching its main dialog's controls.
#pragma once
#include "gtest_win.h"

#include <commctrl.h>

#include <fstream>
#include <map>
#include <string>

#include "gui.h"
#include "media.h"
#include "resource.h"

namespace velmoratest {

using namespace testsupport;

// Windows path of the deployed converter.
inline std::string VelmoraExe()
{
    return ToWindowsPath(AppDir() + "/Velmora.exe");
}

// The main dialog: the top-level window of the process with a Convert button.
inline HWND WaitForMainDialog(GuiProcess& app, DWORD timeoutMs = 30000)
{
    return app.WaitForWindow("", timeoutMs, [](HWND w) {
        return GetDlgItem(w, IDC_CONVERT) != nullptr && GetDlgItem(w, IDC_INPUT) != nullptr;
    });
}

// A dialog of the process other than the main one with a file-name box.
inline HWND WaitForFileChooser(GuiProcess& app, DWORD timeoutMs = 30000)
{
    return app.WaitForWindow("", timeoutMs,
                             [](HWND w) { return FileChooserNameBox(w) != nullptr; });
}

inline int ProgressPos(HWND dialog)
{
    return (int)SendMessageA(GetDlgItem(dialog, IDC_PROGRESS), PBM_GETPOS, 0, 0);
}

inline int ComboSelection(HWND dialog, int id)
{
    return (int)SendMessageA(GetDlgItem(dialog, id), CB_GETCURSEL, 0, 0);
}

inline void SelectItem(HWND dialog, int id, int index)
{
    SendMessageA(GetDlgItem(dialog, id), CB_SETCURSEL, index, 0);
}

// Clicks a button or check box as the mouse does (returns at once).
inline void Click(HWND dialog, int id)
{
    PostMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

// A key pressed and released in a control, through the dialog's own loop.
inline void PressKey(HWND control, UINT key)
{
    PostMessageA(control, WM_KEYDOWN, key, 1);
    PostMessageA(control, WM_KEYUP, key, 0xC0000001);
}

// True when no message box of the process shows up within the time.
inline bool NoMessageBoxFor(GuiProcess& app, DWORD ms)
{
    return app.WaitForMessageBox("", ms) == nullptr;
}

const char kComplete[] = "Conversion complete!";

// Test inputs made with ffmpeg, once per test program, by name.
inline std::string MediaFile(const std::string& name)
{
    static const std::map<std::string, std::string> recipes = {
        {"clip.avi", "-f lavfi -i testsrc=size=320x240:rate=25:duration=4 "
                     "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=4 "
                     "-ac 2 -c:v mpeg4 -q:v 5 -c:a pcm_s16le"},
        {"other.mov", "-f lavfi -i testsrc=size=320x240:rate=25:duration=3 "
                      "-f lavfi -i sine=frequency=660:sample_rate=22050:duration=3 "
                      "-c:v mpeg4 -q:v 5 -c:a pcm_s16le"},
        {"long.avi", "-f lavfi -i testsrc=size=640x480:rate=25:duration=150 "
                     "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=150 "
                     "-c:v mpeg4 -q:v 10 -c:a pcm_s16le"},
        // Its streams state no duration of their own, only the file does.
        {"long.webm", "-f lavfi -i testsrc=size=640x360:rate=25:duration=24 "
                      "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=24 "
                      "-c:v libvpx -deadline realtime -cpu-used 8 -b:v 300k -c:a libvorbis"},
        // Formats whose decoders need dav1d (AV1) and zlib (PNG, Flash screen video).
        {"av1.webm", "-f lavfi -i testsrc=size=320x240:rate=25 -f lavfi -i sine -t 3 "
                     "-c:v libaom-av1 -cpu-used 8 -b:v 200k -c:a libopus"},
        {"png.mov", "-f lavfi -i testsrc=size=320x240:rate=25:duration=3 "
                    "-f lavfi -i sine=sample_rate=44100:duration=3 -c:v png -c:a pcm_s16le"},
        {"flashsv.flv", "-f lavfi -i testsrc=size=320x240:rate=25:duration=3 "
                        "-f lavfi -i sine=sample_rate=44100:duration=3 -c:v flashsv -c:a adpcm_swf"},
        // Speex, which Debian's FFmpeg and the Windows DLLs both decode with FFmpeg's own decoder.
        {"speex.ogg", "-f lavfi -i testsrc=size=320x240:rate=25:duration=3 "
                      "-f lavfi -i sine=frequency=550:sample_rate=16000:duration=3 "
                      "-c:v libtheora -q:v 5 -c:a libspeex"},
    };
    static const std::string dir = MakeScratchDir(
        std::string("converter-media-") + ::testing::UnitTest::GetInstance()->current_test_suite()->name());
    std::string path = dir + "/" + name;
    if (!std::ifstream(path).good())
        MakeMedia(recipes.at(name), path);
    return path;
}

// A 3GP file as the converter writes it: the video codec, size and frame rate
// asked for, AMR-NB audio at 8000 Hz mono.
inline void Expect3gp(const std::string& path, const std::string& codec, int width, int height,
                      const std::string& rate)
{
    ProbeResult probe = Probe(path);
    ASSERT_TRUE(probe.ok) << path;
    EXPECT_NE(probe.format["format_name"].find("3gp"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(path).substr(4, 7), "ftyp3gp");
    ASSERT_EQ(probe.streams.size(), 2u);
    bool video = false, audio = false;
    for (auto& s : probe.streams) {
        if (s["codec_type"] == "video") {
            video = true;
            EXPECT_EQ(s["codec_name"], codec);
            EXPECT_EQ(s["width"], std::to_string(width));
            EXPECT_EQ(s["height"], std::to_string(height));
            EXPECT_EQ(s["r_frame_rate"], rate);
        } else if (s["codec_type"] == "audio") {
            audio = true;
            EXPECT_EQ(s["codec_name"], "amr_nb");
            EXPECT_EQ(s["sample_rate"], "8000");
            EXPECT_EQ(s["channels"], "1");
        }
    }
    EXPECT_TRUE(video && audio);
}

// One started converter per test, with a fresh folder for the test's files.
class ConverterSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = MakeScratchDir(std::string("converter/") + info->test_suite_name() + "/" + info->name());
        StartConverter(VelmoraExe());
    }

    // Ends the running converter, if any, and starts the one at this Windows path.
    void StartConverter(const std::string& windowsExePath)
    {
        app_.Kill();
        ASSERT_TRUE(app_.Start(windowsExePath));
        dlg_ = WaitForMainDialog(app_);
        ASSERT_NE(dlg_, nullptr);
    }

    // Copies a test input into this test's folder; returns its Linux path.
    std::string Input(const std::string& name)
    {
        std::string path = dir_ + "/" + name;
        RunCommand("cp " + ShellQuote(MediaFile(name)) + " " + ShellQuote(path));
        return path;
    }

    // Picks the input through Open's chooser.
    void OpenWithChooser(const std::string& linuxPath)
    {
        PressButton(dlg_, IDC_OPEN);
        HWND chooser = WaitForFileChooser(app_);
        ASSERT_NE(chooser, nullptr);
        ChooseFile(chooser, ToWindowsPath(linuxPath));
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(chooser); }, 10000));
        ASSERT_TRUE(WaitUntil([&] { return ControlText(dlg_, IDC_INPUT) == ToWindowsPath(linuxPath); }, 5000));
    }

    // Types both paths as a user does.
    void TypePaths(const std::string& input, const std::string& output)
    {
        SetControlText(dlg_, IDC_INPUT, input.empty() ? "" : ToWindowsPath(input));
        SetControlText(dlg_, IDC_OUTPUT, output.empty() ? "" : ToWindowsPath(output));
    }

    // Clears the proportional link so that width and height are set as typed.
    void Unlink()
    {
        if (IsChecked(dlg_, IDC_PROPORTIONAL)) {
            Click(dlg_, IDC_PROPORTIONAL);
            ASSERT_TRUE(WaitUntil([&] { return !IsChecked(dlg_, IDC_PROPORTIONAL); }, 5000));
        }
    }

    // Presses Convert and waits for the completion box; checks what the dialog
    // shows meanwhile (the bar at least at minimumProgress: full for the test
    // inputs, whose duration is known), closes the box and checks the idle
    // state again.
    void ConvertToCompletion(int minimumProgress = 100)
    {
        PressButton(dlg_, IDC_CONVERT);
        HWND box = app_.WaitForMessageBox(kComplete, 120000);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(WindowText(box), "Velmora");
        EXPECT_FALSE(IsEnabled(dlg_, IDC_CONVERT));
        EXPECT_GE(ProgressPos(dlg_), minimumProgress); // the bar shows the last percentage
        GuiProcess::Answer(box, IDOK);
        ASSERT_TRUE(WaitUntil([&] { return IsEnabled(dlg_, IDC_CONVERT); }, 10000));
        EXPECT_EQ(ProgressPos(dlg_), 0);
    }

    std::string dir_;
    GuiProcess app_;
    HWND dlg_ = nullptr;
};

} // namespace velmoratest
