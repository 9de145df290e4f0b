/*
 * Runs a test's modal UI on the calling thread while a second thread drives it, and finds dialogs
 * by polling window enumeration. RunWithDriver passes the driver a DriverJob on its own stack,
 * runs ui(), signals uiDone, then pumps messages until the driver thread ends, so the driver's
 * SendMessage calls never stall. After drive() returns, the driver thread keeps posting WM_CLOSE
 * to the UI thread's windows until uiDone is set. The WaitFor functions repeat enumeration with
 * MatchDialog until it finds a match or the time runs out.
 */
#include "ui_driver.h"
#include "gui.h"

namespace {

// This lives on RunWithDriver's stack, which stays valid because that function waits for the
// thread to end.
struct DriverJob
{
    const std::function<void()>* drive;
    DWORD uiThreadId;
    HANDLE uiDone;
};

struct FindData
{
    DWORD processId;    // 0: any process
    HWND exclude;
    HWND found;
};

BOOL CALLBACK MatchDialog(HWND hWnd, LPARAM lParam)
{
    FindData* data = reinterpret_cast<FindData*>(lParam);
    TCHAR cls[32] = {};
    ::GetClassName(hWnd, cls, 32);
    // Skips the excluded window, invisible windows and any class other than the dialog class.
    if (hWnd == data->exclude || !::IsWindowVisible(hWnd) || lstrcmp(cls, TEXT("#32770")) != 0)
        return TRUE;
    if (data->processId)
    {
        DWORD pid = 0;
        ::GetWindowThreadProcessId(hWnd, &pid);
        if (pid != data->processId)
            return TRUE;
    }
    data->found = hWnd;
    // FALSE stops the enumeration at the first match.
    return FALSE;
}

BOOL CALLBACK CloseWindow(HWND hWnd, LPARAM)
{
    ::PostMessage(hWnd, WM_CLOSE, 0, 0);
    return TRUE;
}

DWORD WINAPI DriverThread(LPVOID param)
{
    // The cleanup waits up to 20 rounds of 500 ms, about ten seconds, each closing every window of
    // the UI thread.
    DriverJob* job = static_cast<DriverJob*>(param);
    (*job->drive)();
    // Whatever the driver left open is closed, so the test cannot hang.
    for (int i = 0; i < 20 && ::WaitForSingleObject(job->uiDone, 500) == WAIT_TIMEOUT; ++i)
        ::EnumThreadWindows(job->uiThreadId, CloseWindow, 0);
    return 0;
}

} // namespace

void RunWithDriver(const std::function<void()>& ui, const std::function<void()>& drive)
{
    // A manual-reset event, unsignalled until ui() returns.
    DriverJob job = { &drive, ::GetCurrentThreadId(), ::CreateEvent(NULL, TRUE, FALSE, NULL) };
    HANDLE thread = ::CreateThread(NULL, 0, DriverThread, &job, 0, NULL);
    ui();
    ::SetEvent(job.uiDone);
    // Keep answering the driver's messages until it has finished.
    while (::MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0)
    {
        MSG msg;
        while (::PeekMessage(&msg, NULL, 0, 0, PM_REMOVE))
            ::DispatchMessage(&msg);
    }
    ::CloseHandle(thread);
    ::CloseHandle(job.uiDone);
}

bool WaitUntil(const std::function<bool()>& cond, DWORD timeoutMs)
{
    return testsupport::WaitUntil(cond, timeoutMs);
}

HWND WaitForDialog(DWORD threadId, HWND exclude, DWORD timeoutMs)
{
    FindData data = { 0, exclude, NULL };
    WaitUntil([&] {
        ::EnumThreadWindows(threadId, MatchDialog, (LPARAM)&data);
        return data.found != NULL;
    }, timeoutMs);
    return data.found;
}

HWND WaitForProcessDialog(DWORD processId, DWORD timeoutMs)
{
    FindData data = { processId, NULL, NULL };
    WaitUntil([&] {
        ::EnumWindows(MatchDialog, (LPARAM)&data);
        return data.found != NULL;
    }, timeoutMs);
    return data.found;
}

CString WindowText(HWND hWnd)
{
    CString text;
    CWnd::FromHandle(hWnd)->GetWindowText(text);
    return text;
}

CString ToCString(const std::string& s)
{
    CString out;
    for (char c : s)
        out += (TCHAR)(unsigned char)c;
    return out;
}

std::string Narrow(const CString& s)
{
    std::string out;
    for (int i = 0; i < s.GetLength(); ++i)
        out += (char)s[i];
    return out;
}
