// Starting the installed converter when the installation has finished.
#pragma once
#include <windows.h>

// Starts the program as the desktop's shell starts it, so that it runs with
// the rights of the user at the desktop, not with the administrator rights of
// the setup program. Where the shell offers no way to do that, the program is
// started directly (ShellExecuteA, the default verb, SW_SHOWNORMAL). The
// setup does not wait for the program.
void StartAsDesktopUser(LPCSTR programPath);
