/*
 * Runs one conversion job on a worker thread while the calling thread pumps messages, gathering
 * the worker's progress and completion notifications into a JobOutcome. RunJob fills the global
 * settings and points currentOutcome at its local result, then starts ConversionThreadMain and
 * loops until the done message posts quit.
 */
#include "job_harness.h"

#include "ConversionJob.h"

#include <windows.h>
#include <cstring>

// Set only while RunJob runs; NotifyProc ignores both messages while it is null.
static JobOutcome* currentOutcome = nullptr;

static LRESULT CALLBACK NotifyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CONVERT_PROGRESS && currentOutcome) {
        currentOutcome->progress.push_back(static_cast<int>(wParam));
        return 0;
    }
    if (message == WM_CONVERT_DONE && currentOutcome) {
        currentOutcome->doneMessages++;
        // Ends the GetMessage loop in RunJob.
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

static HWND NotifyWindow()
{
    // Created on the first call and reused; HWND_MESSAGE makes it message-only, so it is never
    // shown.
    static HWND window = nullptr;
    if (!window) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = NotifyProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = TEXT("VelmoraJobNotify");
        RegisterClassW(&wc);
        window = CreateWindowExW(0, wc.lpszClassName, TEXT(""), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 wc.hInstance, nullptr);
    }
    return window;
}

JobOutcome RunJob(const JobRequest& request)
{
    JobOutcome outcome;
    ConversionSettings& s = g_conversionSettings;
    // Zeroing first keeps both paths NUL-terminated, because strncpy copies at most size-1 bytes
    // and may leave them unterminated.
    memset(&s, 0, sizeof s);
    s.notifyWindow = NotifyWindow();
    strncpy(s.inputPath, request.inputPath.c_str(), sizeof s.inputPath - 1);
    strncpy(s.outputPath, request.outputPath.c_str(), sizeof s.outputPath - 1);
    s.videoCodec = request.videoCodec;
    s.width = request.width;
    s.height = request.height;
    s.frameRate = request.frameRate;
    s.videoBitRate = request.videoBitRate;
    s.audioBitRate = request.audioBitRate;

    currentOutcome = &outcome;
    DWORD id;
    HANDLE thread = CreateThread(nullptr, 0, ConversionThreadMain, &s, 0, &id);
    // A message loop like the dialog's: sent messages are delivered inside
    // GetMessage; the completion message ends the loop.
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // Waiting first means GetExitCodeThread reads the final code rather than STILL_ACTIVE.
    WaitForSingleObject(thread, INFINITE);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    outcome.threadExitCode = code;
    // The outcome is about to go out of scope, so the pointer must not outlive it.
    currentOutcome = nullptr;
    return outcome;
}
