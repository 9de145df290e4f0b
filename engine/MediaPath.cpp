/*
 * Widens the ANSI-code-page path, then narrows it to UTF-8 or asks Wine for the host name, giving
 * the name FFmpeg opens. If either conversion fails, the path comes back unchanged.
 */
#include "MediaPath.h"

#include <windows.h>
#include <cstring>
#include <vector>

namespace engine {

std::string MediaPath(const char* ansiPath)
{
    if (strncmp(ansiPath, "pipe:", 5) == 0 || ansiPath[0] == '\0')
        return ansiPath;
    int length = MultiByteToWideChar(CP_ACP, 0, ansiPath, -1, nullptr, 0);
    if (length <= 0)
        return ansiPath;
    std::vector<WCHAR> wide(length);
    MultiByteToWideChar(CP_ACP, 0, ansiPath, -1, wide.data(), length);
#ifdef __WINE__
    // FFmpeg here is the host's library, which opens host file names.
    if (char* unixName = wine_get_unix_file_name(wide.data())) {
        std::string result = unixName;
        HeapFree(GetProcessHeap(), 0, unixName);
        return result;
    }
    return ansiPath;
#else
    int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return ansiPath;
    // size counts the terminating NUL, which std::string keeps outside its length.
    std::string utf8(size - 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), -1, &utf8[0], size, nullptr, nullptr);
    return utf8;
#endif
}

} // namespace engine
