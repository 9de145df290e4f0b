/* A DLL planted beside a program, named like a system DLL that the program
   may load: when it is loaded, its DllMain writes the marker file
   "<its own path>.loaded" naming the program that loaded it. Each of its
   exports (those of the system DLL it stands in for, listed in a .def file)
   is a stub, so that a program that imports it still starts. */
#include <windows.h>

int PlantedStub(void)
{
    return 0;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        WCHAR marker[MAX_PATH + 16];
        char program[MAX_PATH];
        DWORD length = GetModuleFileNameW(instance, marker, MAX_PATH);
        DWORD programLength = GetModuleFileNameA(NULL, program, MAX_PATH);
        if (length > 0 && length < MAX_PATH) {
            HANDLE file;
            lstrcatW(marker, L".loaded");
            file = CreateFileW(marker, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
            if (file != INVALID_HANDLE_VALUE) {
                DWORD written;
                WriteFile(file, program, programLength, &written, NULL);
                CloseHandle(file);
            }
        }
    }
    return TRUE;
}
