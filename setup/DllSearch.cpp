// The setup program runs with administrator rights, most often from the
// folder it was downloaded into, where anyone may have left a DLL named like
// a system one. Before anything else of the program runs, Windows is told to
// look for DLLs in the system folder only: every DLL loaded from then on
// (COMCTL32.dll, which is delay-loaded, and whatever the shell and COM load
// for Browse, the shortcut and the launch) comes from there, none from the
// program's folder, the current folder or PATH.
#include <windows.h>

namespace {

typedef BOOL(WINAPI* SetDefaultDllDirectoriesFunction)(DWORD);

// Run before the program's static objects are constructed (priority 101,
// the first that programs may use), long before WinMain.
__attribute__((constructor(101))) void LoadDllsFromTheSystemFolderOnly()
{
    // Windows 8 and later have SetDefaultDllDirectories, and so does Windows 7
    // with update KB2533623: looked up rather than imported, so that the
    // program still starts without it.
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    SetDefaultDllDirectoriesFunction setDefault = reinterpret_cast<SetDefaultDllDirectoriesFunction>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
    if (setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32))
        return;
    // Without it, at least the current folder is taken out of the search.
    SetDllDirectoryA("");
}

} // namespace
