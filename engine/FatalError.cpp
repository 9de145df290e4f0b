#include "FatalError.h"

#include <windows.h>
#include <vector>

namespace engine {

void ReportFatalError(std::string text)
{
    int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::vector<WCHAR> wide(length > 0 ? length : 1, 0);
    if (length > 0)
        MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), length);
    WCHAR module[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    WCHAR* name = module;
    for (WCHAR* p = module; *p; ++p)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    for (WCHAR* p = name; *p; ++p)
        if (*p == '.')
            *p = 0;
    MessageBoxW(nullptr, wide.data(), name, MB_OK | MB_ICONERROR);
    ExitProcess(1);
}

void CopyBounded(char* destination, int size, const char* source)
{
    if (size <= 0)
        return;
    int i = 0;
    for (; i < size - 1 && source[i] != '\0'; ++i)
        destination[i] = source[i];
    destination[i] = '\0';
}

} // namespace engine
