// Stand-in for a mail program or browser in the tests' Wine prefix: registered
// as the shell's handler for the link targets, it appends the target it was
// given (second argument) as a UTF-8 line to the log file (first argument).
// A windowed program, so that no console window opens over the desktop.
#include <windows.h>
#include <shellapi.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 3)
        return 2;
    char line[4096];
    int n = WideCharToMultiByte(CP_UTF8, 0, argv[2], -1, line, sizeof line - 1, NULL, NULL);
    if (n <= 0)
        return 3;
    line[n - 1] = '\n';
    HANDLE log = CreateFileW(argv[1], FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (log == INVALID_HANDLE_VALUE)
        return 4;
    DWORD written = 0;
    WriteFile(log, line, n, &written, NULL);
    CloseHandle(log);
    return 0;
}
