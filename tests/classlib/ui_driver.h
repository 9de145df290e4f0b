// Drives windows of the test program from a second thread: the test's own
// thread runs a modal loop, the driver finds the windows and sends messages.
#pragma once

#include "ClassLib.h"
#include <functional>
#include <string>

// Runs ui() on this thread and drive() on a new thread at the same time and
// returns when both have ended. If drive() leaves windows of this thread
// open, they are closed so that ui() returns.
void RunWithDriver(const std::function<void()>& ui, const std::function<void()>& drive);

// Waits until cond() holds; FALSE after timeoutMs.
bool WaitUntil(const std::function<bool()>& cond, DWORD timeoutMs = 10000);

// A visible top-level window of thread threadId with class "#32770" (dialogs,
// property sheets, message boxes) other than exclude, or NULL after the timeout.
HWND WaitForDialog(DWORD threadId, HWND exclude = NULL, DWORD timeoutMs = 10000);

// The same for a visible top-level dialog window of another process.
HWND WaitForProcessDialog(DWORD processId, DWORD timeoutMs = 10000);

CString WindowText(HWND hWnd);

// Plain 8-bit text (ASCII in the tests) to and from the program's strings.
CString ToCString(const std::string& s);
std::string Narrow(const CString& s);
