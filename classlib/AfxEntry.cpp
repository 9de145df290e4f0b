// Program entry of a windowed program: hands over to AfxWinMain. Linked only
// into programs that need a WinMain (console programs bring their own main).
#include "Afx.h"

namespace {

// The command line after the program name (which may be quoted).
LPTSTR CommandLineArguments()
{
    LPTSTR p = ::GetCommandLine();
    if (*p == TEXT('"'))
    {
        ++p;
        while (*p && *p != TEXT('"'))
            ++p;
        if (*p)
            ++p;
    }
    else
    {
        while (*p && *p != TEXT(' ') && *p != TEXT('\t'))
            ++p;
    }
    while (*p == TEXT(' ') || *p == TEXT('\t'))
        ++p;
    return p;
}

} // namespace

extern "C" int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR, int nCmdShow)
{
    return AfxWinMain(hInstance, hPrevInstance, CommandLineArguments(), nCmdShow);
}
