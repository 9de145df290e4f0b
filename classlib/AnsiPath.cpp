#include "AnsiPath.h"

#include <cstring>
#include <vector>

AnsiPathResult ToAnsiPath(const WCHAR* path, char* field)
{
    field[0] = 0;
    // A UTF-8 code page holds every character but takes neither the flag nor
    // the report of default characters.
    bool utf8 = GetACP() == CP_UTF8;
    DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    int size = WideCharToMultiByte(CP_ACP, flags, path, -1, NULL, 0, NULL, NULL);
    if (size <= 0)
        return ANSI_PATH_NOT_IN_CODE_PAGE;
    std::vector<char> ansi(size);
    BOOL usedDefaultChar = FALSE;
    if (WideCharToMultiByte(CP_ACP, flags, path, -1, ansi.data(), size, NULL, utf8 ? NULL : &usedDefaultChar) != size
        || usedDefaultChar)
        return ANSI_PATH_NOT_IN_CODE_PAGE;
    if (size > MAX_PATH)
        return ANSI_PATH_TOO_LONG;
    memcpy(field, ansi.data(), size);
    return ANSI_PATH_FITS;
}
