// Test helpers for driving real windows under Wine and Xvfb: start a program,
// find its windows, read and set control texts, press buttons, answer message
// boxes, wait for the program to end.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// Polls the condition every 50 ms until it holds or the time runs out.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs);

std::string WindowText(HWND window);
std::string ClassName(HWND window);
std::string ControlText(HWND dialog, int id);
// Sets a control's text the way typing does (the control sends its change notification).
void SetControlText(HWND dialog, int id, const std::string& text);
// Posts a click of a button: returns at once even when the click opens a modal box.
void PressButton(HWND dialog, int id);
// Clicks a control the way the mouse does (BM_CLICK, posted): a check box
// toggles and notifies its parent.
void ClickControl(HWND dialog, int id);
bool IsChecked(HWND dialog, int id);
bool IsEnabled(HWND dialog, int id);

// Visible top-level windows of a process, in Z order.
std::vector<HWND> TopWindowsOf(DWORD processId);

// The child window of `parent` (at any depth) whose text is `text`, or NULL.
HWND ChildWithText(HWND parent, const std::string& text);

// A message box's text (the static control beside its icon), or "" when the
// window is not a message box.
std::string MessageBoxText(HWND box);

// The window that has the keyboard focus in a thread, or NULL.
HWND FocusOf(DWORD threadId);

// The file-name box of a common file chooser (open or save), or NULL when the
// window is not one.
HWND FileChooserNameBox(HWND chooser);
// Types a path into a file chooser's name box and presses its OK button.
void ChooseFile(HWND chooser, const std::string& path);

// A window's text in UTF-8, read as UTF-16 (for texts outside the ANSI code page).
std::string WindowTextUtf8(HWND window);
// Sets a window's text given in UTF-8 as UTF-16 (for texts outside the ANSI code page).
void SetWindowTextUtf8(HWND window, const std::string& text);
// A message box's text in UTF-8, read as UTF-16; "" when the window is not one.
std::string MessageBoxTextUtf8(HWND box);

// Clicks into a control with posted mouse messages, as a user clicking it
// does, bringing its window to the front, until the control has the focus.
bool ClickIntoControl(HWND dialog, int id);
// Clicks into a control and replaces its text as typing over a selection does
// (one change notification). Other programs on the display may take the
// activation, and with it the focus, at any time: the typing is repeated
// until the control kept the focus throughout. False when it never did.
bool TypeText(HWND dialog, int id, const std::string& text);
// Types one character into a control (handled before this returns); false
// when the control did not have the focus afterwards.
bool TypeChar(HWND dialog, int id, char c);
// Clicks a check box or radio button: it toggles and notifies its dialog
// before this returns.
void ClickCheckBox(HWND dialog, int id);

// The pixels of a window's screen rectangle, row by row, as RGB() values,
// read from the X display with ImageMagick's import (empty on failure).
std::vector<COLORREF> ScreenPixels(HWND window);

class GuiProcess {
public:
    GuiProcess() = default;
    GuiProcess(const GuiProcess&) = delete;
    GuiProcess& operator=(const GuiProcess&) = delete;
    ~GuiProcess(); // ends the program if it still runs

    // Starts a program by its Windows path ("Z:\...\Velmora.exe" or "C:\...").
    bool Start(const std::string& windowsExePath, const std::string& arguments = "",
               const std::string& workingFolder = "");
    DWORD Id() const { return info_.dwProcessId; }
    DWORD ThreadId() const { return info_.dwThreadId; }
    HANDLE Handle() const { return info_.hProcess; }

    // A visible top-level window of the process whose title equals `title`
    // (any title when empty) and that satisfies `extra` when given.
    HWND WaitForWindow(const std::string& title, DWORD timeoutMs = 30000,
                       const std::function<bool(HWND)>& extra = nullptr);
    // A message box of the process (optionally with this exact text).
    HWND WaitForMessageBox(const std::string& text = "", DWORD timeoutMs = 30000);
    // Answers a message box by its button id (IDOK, IDYES, IDNO, ...).
    static void Answer(HWND box, int buttonId);

    bool IsRunning() const;
    // Waits for the end of the program; true with its exit code when it ended.
    bool WaitForExit(DWORD timeoutMs, DWORD* exitCode = nullptr);
    void Kill();

private:
    PROCESS_INFORMATION info_{};
};

} // namespace testsupport
