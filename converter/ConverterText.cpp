#include "ConverterText.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

const TCHAR kPathTooLong[] = _T("The path is too long.");
const TCHAR kPathNotInCodePage[] =
    _T("The path '%s' contains characters that Velmora cannot handle. Choose a file name and folder without them.");

int ParseNumber(const WCHAR* text)
{
    char ansi[2 * 256] = {0};
    WideCharToMultiByte(CP_ACP, 0, text, -1, ansi, sizeof ansi - 1, NULL, NULL);
    long long value = strtoll(ansi, NULL, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return (int)value;
}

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

void SplitPath(const CString& path, CString& folder, CString& name)
{
    int slash = path.ReverseFind('\\');
    if (slash >= 0) {
        folder = path.Left(slash + 1);
        name = path.Mid(slash + 1);
    } else if (path.Find('.') >= 0) {
        folder.Empty();
        name = path;
    } else {
        folder = path;
        name.Empty();
    }
}
