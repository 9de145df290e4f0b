#include "ConverterText.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

const TCHAR kPathTooLong[] = _T("The path is too long.");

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

bool ToAnsiPath(const WCHAR* path, char* field)
{
    int units = lstrlenW(path);
    std::vector<char> scratch(2 * ((size_t)units + 1), 0);
    WideCharToMultiByte(CP_ACP, 0, path, -1, scratch.data(), (int)scratch.size(), NULL, NULL);
    field[0] = 0;
    size_t length = strnlen(scratch.data(), scratch.size());
    if (length >= MAX_PATH)
        return false;
    memcpy(field, scratch.data(), length);
    field[length] = 0;
    return true;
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
