// A windowed program on the class library, run as a child process: the entry
// runs InitInstance, message boxes carry the program file's base name, and a
// FALSE from InitInstance ends the program without a message loop.
#include "gtest_win.h"
#include "ClassLib.h"
#include "media.h"
#include "ui_driver.h"

TEST(AppTest, EntryRunsInitInstanceAndBoxesCarryTheProgramName)
{
    const std::string variant = sizeof(TCHAR) == 1 ? "ansi" : "unicode";
    const std::string exe = testsupport::BuildDir() + "/tests/classlib/sample_" + variant + "/Sample App.exe";
    CString cmd = ToCString("\"" + testsupport::ToWindowsPath(exe) + "\" some arguments");

    STARTUPINFO si = { sizeof(si) };
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(::CreateProcess(NULL, cmd.GetBuffer(cmd.GetLength()), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi));
    cmd.ReleaseBuffer();

    HWND hBox = WaitForProcessDialog(pi.dwProcessId, 30000);
    EXPECT_TRUE(hBox != NULL);
    if (hBox)
    {
        EXPECT_EQ("Sample App", Narrow(WindowText(hBox)));
        EXPECT_TRUE(::GetWindow(hBox, GW_OWNER) == NULL);
        ::PostMessage(hBox, WM_COMMAND, IDOK, 0);
    }
    else
        ::TerminateProcess(pi.hProcess, 99);
    EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(pi.hProcess, 30000));
    DWORD code = 0;
    ::GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(3u, code);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
}
