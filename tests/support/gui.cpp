/*
 * Drives the windows of another process from a test. Lookups run through window enumeration
 * callbacks that fill a small struct passed as LPARAM, and texts are read with timed WM_GETTEXT,
 * so a hung program cannot block the test. Actions are either posted, so the caller returns even
 * when a modal box opens, or sent, so the control has reacted by the time the call returns.
 * WaitUntil is the polling loop under every wait, including GuiProcess's window and message-box
 * searches. GuiProcess owns the PROCESS_INFORMATION filled by CreateProcessA, and Kill closes both
 * handles and zeroes it.
 */
#include "gui.h"
#include "media.h"

#include <unistd.h>

namespace testsupport {

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        // The condition is tested before the clock, so even a zero timeout evaluates it once.
        if (condition())
            return true;
        // Unsigned subtraction keeps the elapsed time right across the wrap of the tick counter.
        if (GetTickCount() - start >= timeoutMs)
            return false;
        Sleep(50);
    }
}

std::string WindowText(HWND window)
{
    // Longer texts are cut at 4095 characters; on timeout or failure the zeroed buffer yields an
    // empty string.
    char buffer[4096] = {};
    // WM_GETTEXT crosses process boundaries; GetWindowText would not for controls.
    SendMessageTimeoutA(window, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer),
                        SMTO_ABORTIFHUNG, 5000, nullptr);
    // Forces a terminator whatever the reply wrote.
    buffer[sizeof buffer - 1] = 0;
    return buffer;
}

namespace {

// Carries the wanted text in and the first matching window out through EnumChildWindows' LPARAM;
// it holds a reference, so it lives no longer than the caller's string.
struct TextSearch {
    const std::string& text;
    HWND found;
};

BOOL CALLBACK MatchText(HWND child, LPARAM param)
{
    auto* search = reinterpret_cast<TextSearch*>(param);
    if (WindowText(child) != search->text)
        return TRUE;
    search->found = child;
    // Returning FALSE stops the enumeration, so the first match in enumeration order wins.
    return FALSE;
}

} // namespace

HWND ChildWithText(HWND parent, const std::string& text)
{
    TextSearch search{text, nullptr};
    EnumChildWindows(parent, MatchText, reinterpret_cast<LPARAM>(&search));
    // Stays null when no child matched.
    return search.found;
}

std::string ClassName(HWND window)
{
    char buffer[256] = {};
    // Longer names are truncated to 255 characters; on failure the zeroed buffer gives an empty
    // string.
    GetClassNameA(window, buffer, sizeof buffer);
    return buffer;
}

std::string ControlText(HWND dialog, int id)
{
    return WindowText(GetDlgItem(dialog, id));
}

void SetControlText(HWND dialog, int id, const std::string& text)
{
    SendMessageA(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void PressButton(HWND dialog, int id)
{
    HWND button = GetDlgItem(dialog, id);
    // The BN_CLICKED notification goes to the dialog itself, carrying the button handle as a real
    // notification does, without the button processing a click.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

void ClickControl(HWND dialog, int id)
{
    // Posted: BM_CLICK makes the button notify its parent, and a sent message would not return
    // while a modal box opened by that handler is up.
    PostMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

bool IsChecked(HWND dialog, int id)
{
    // BST_INDETERMINATE counts as unchecked.
    return SendMessageA(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool IsEnabled(HWND dialog, int id)
{
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

namespace {
// The process to match and the windows found so far, handed to CollectWindow through LPARAM.
struct EnumState {
    DWORD processId;
    std::vector<HWND> windows;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM param)
{
    auto* state = reinterpret_cast<EnumState*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == state->processId && IsWindowVisible(window))
        state->windows.push_back(window);
    // Always continues, so every top-level window is examined.
    return TRUE;
}
} // namespace

std::vector<HWND> TopWindowsOf(DWORD processId)
{
    EnumState state{processId, {}};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&state));
    return state.windows;
}

// The static control that holds a message box's text, or NULL.
static HWND MessageBoxStatic(HWND box)
{
    // #32770 is the system dialog class that message boxes use; other windows are rejected before
    // any child lookup.
    if (ClassName(box) != "#32770")
        return nullptr;
    // Windows gives the text static id 0xFFFF, Wine gives it 100.
    for (int id : {0xFFFF, 100}) {
        HWND text = GetDlgItem(box, id);
        if (text && ClassName(text) == "Static")
            return text;
    }
    return nullptr;
}

std::string MessageBoxText(HWND box)
{
    HWND text = MessageBoxStatic(box);
    return text ? WindowText(text) : "";
}

std::string MessageBoxTextUtf8(HWND box)
{
    HWND text = MessageBoxStatic(box);
    return text ? WindowTextUtf8(text) : "";
}

HWND FocusOf(DWORD threadId)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    // Reads the focus of another thread's input state, which GetFocus would not report; a failed
    // call gives null.
    return GetGUIThreadInfo(threadId, &info) ? info.hwndFocus : nullptr;
}

HWND FileChooserNameBox(HWND chooser)
{
    if (ClassName(chooser) != "#32770")
        return nullptr;
    // Wine names the box edt1; Windows uses the combo box cmb13.
    for (int id : {0x480, 0x47c}) {
        // The first id that exists wins; only existence is checked, not the class.
        if (HWND box = GetDlgItem(chooser, id))
            return box;
    }
    return nullptr;
}

void ChooseFile(HWND chooser, const std::string& path)
{
    HWND box = FileChooserNameBox(chooser);
    // Sent, so the text is in place before the OK click is posted behind it.
    SendMessageA(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    PostMessageA(chooser, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(chooser, IDOK)));
}

std::string WindowTextUtf8(HWND window)
{
    WCHAR buffer[4096] = {};
    SendMessageTimeoutW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buffer),
                        SMTO_ABORTIFHUNG, 5000, nullptr);
    buffer[4095] = 0;
    // 4096 UTF-16 units need at most 3 bytes each in UTF-8 (a surrogate pair is 4 bytes for 2
    // units), so this buffer cannot overflow.
    char utf8[3 * 4096];
    if (!WideCharToMultiByte(CP_UTF8, 0, buffer, -1, utf8, sizeof utf8, nullptr, nullptr))
        return "";
    return utf8;
}

void SetWindowTextUtf8(HWND window, const std::string& text)
{
    // One UTF-16 unit per UTF-8 byte plus the terminator always suffices; for example, "é" is 2
    // bytes but 1 unit. Nothing is sent when the conversion returns 0.
    std::vector<WCHAR> wide(text.size() + 1, 0);
    if (MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), static_cast<int>(wide.size())) > 0)
        SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.data()));
}

bool ClickIntoControl(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    // Focus is kept per thread, so FocusOf is asked about the control's own GUI thread.
    DWORD thread = GetWindowThreadProcessId(control, nullptr);
    return WaitUntil(
        [&] {
            // Checked first, so a control that already has the focus gets no click.
            if (FocusOf(thread) == control)
                return true;
            // The window is reactivated every poll, since another window may have taken the
            // activation. The click at client point (2,2) lands in the control's corner, and its
            // effect is seen on a later poll, every 50 ms for up to 10 s.
            SetForegroundWindow(GetAncestor(control, GA_ROOT));
            PostMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
            PostMessageA(control, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
            return false;
        },
        10000);
}

bool TypeText(HWND dialog, int id, const std::string& text)
{
    HWND control = GetDlgItem(dialog, id);
    DWORD thread = GetWindowThreadProcessId(control, nullptr);
    // Each of the 10 rounds clicks again, and each round may itself wait up to 10 s.
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (!ClickIntoControl(dialog, id))
            return false;
        SetControlText(dialog, id, text);
        // The control handled the text before SendMessage returned; with the
        // focus still there, it had the focus while it did.
        if (FocusOf(thread) == control)
            return true;
    }
    return false;
}

bool TypeChar(HWND dialog, int id, char c)
{
    HWND control = GetDlgItem(dialog, id);
    // lParam 1 is a repeat count of one; widening through unsigned char keeps bytes above 127 from
    // becoming negative codes.
    SendMessageA(control, WM_CHAR, static_cast<unsigned char>(c), 1);
    return FocusOf(GetWindowThreadProcessId(control, nullptr)) == control;
}

void ClickCheckBox(HWND dialog, int id)
{
    // Sent, unlike ClickControl, so the toggle and the parent's notification are done on return.
    SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

std::vector<COLORREF> ScreenPixels(HWND window)
{
    std::vector<COLORREF> pixels;
    RECT r;
    // A failed lookup or an empty rectangle yields no pixels, as does any failure below.
    if (!GetWindowRect(window, &r) || r.right <= r.left || r.bottom <= r.top)
        return pixels;
    int width = r.right - r.left, height = r.bottom - r.top;
    // The process id keeps concurrent test processes from sharing one scratch file.
    std::string file = BuildDir() + "/scratch/screen-" + std::to_string(getpid()) + ".rgb";
    RunCommand("mkdir -p " + ShellQuote(BuildDir() + "/scratch"));
    std::string geometry = std::to_string(width) + "x" + std::to_string(height) + "+" +
                           std::to_string(r.left) + "+" + std::to_string(r.top);
    // +repage drops the crop offset; rgb: with -depth 8 writes raw 3-byte pixels row by row, with
    // no header.
    if (RunCommand("import -window root -crop " + geometry + " +repage -depth 8 rgb:" +
                   ShellQuote(file)).exitCode != 0)
        return pixels;
    std::string bytes = ReadFileBytes(file);
    // Deleted before the size check, so a capture of the wrong size leaves no file behind either.
    unlink(file.c_str());
    // For example, a 200x100 window must give exactly 60000 bytes; any other size returns nothing.
    if (bytes.size() != static_cast<size_t>(width) * height * 3)
        return pixels;
    for (size_t i = 0; i + 2 < bytes.size(); i += 3)
        pixels.push_back(RGB(static_cast<unsigned char>(bytes[i]),
                             static_cast<unsigned char>(bytes[i + 1]),
                             static_cast<unsigned char>(bytes[i + 2])));
    return pixels;
}

GuiProcess::~GuiProcess()
{
    Kill();
}

bool GuiProcess::Start(const std::string& windowsExePath, const std::string& arguments,
                       const std::string& workingFolder)
{
    // The path is quoted so spaces cannot split the program name; the arguments are appended as
    // given.
    std::string commandLine = "\"" + windowsExePath + "\"";
    if (!arguments.empty())
        commandLine += " " + arguments;
    // CreateProcessA takes a writable command line, so it gets a terminated copy rather than
    // c_str().
    std::vector<char> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    // On success info_ holds open process and thread handles that Kill closes; call Kill before
    // starting another program with the same object.
    return CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup,
                          &info_) != FALSE;
}

HWND GuiProcess::WaitForWindow(const std::string& title, DWORD timeoutMs,
                               const std::function<bool(HWND)>& extra)
{
    HWND found = nullptr;
    WaitUntil(
        [&] {
            // The windows are enumerated anew on every poll, so windows that appear after the wait
            // began are found. The first match in Z order wins.
            for (HWND w : TopWindowsOf(info_.dwProcessId)) {
                if ((title.empty() || WindowText(w) == title) && (!extra || extra(w))) {
                    found = w;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    // Null when the time ran out.
    return found;
}

HWND GuiProcess::WaitForMessageBox(const std::string& text, DWORD timeoutMs)
{
    return WaitForWindow("", timeoutMs, [&](HWND w) {
        // MessageBoxText gives "" for non-dialogs and for dialogs without the text static, so a
        // message box whose text is empty never matches.
        std::string shown = MessageBoxText(w);
        return !shown.empty() && (text.empty() || shown == text);
    });
}

void GuiProcess::Answer(HWND box, int buttonId)
{
    // Posted, so it returns at once. A message box ends with the id of the clicked button, which
    // box_child returns as its exit code.
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, buttonId)));
}

bool GuiProcess::IsRunning() const
{
    // A zero-length wait that times out means the process object is not yet signaled, so the
    // process still runs.
    return info_.hProcess && WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT;
}

bool GuiProcess::WaitForExit(DWORD timeoutMs, DWORD* exitCode)
{
    // Also false without a process or when the wait times out; exitCode is left untouched then.
    if (!info_.hProcess || WaitForSingleObject(info_.hProcess, timeoutMs) != WAIT_OBJECT_0)
        return false;
    if (exitCode)
        GetExitCodeProcess(info_.hProcess, exitCode);
    return true;
}

void GuiProcess::Kill()
{
    if (!info_.hProcess)
        return;
    if (IsRunning()) {
        // 255 becomes the exit code of the ended program; waiting up to 5 s lets it end before its
        // handles are closed.
        TerminateProcess(info_.hProcess, 255);
        WaitForSingleObject(info_.hProcess, 5000);
    }
    CloseHandle(info_.hProcess);
    CloseHandle(info_.hThread);
    // The zeroed info_ makes IsRunning and WaitForExit report no process and a second Kill return
    // at once.
    info_ = PROCESS_INFORMATION{};
}

} // namespace testsupport
