/*
 * Text helpers for the dialog: two message strings, a decimal reader that converts text to the
 * ANSI code page and clamps it to the int range, and a splitter that cuts a path at its last
 * backslash.
 */
#include "ConverterText.h"

#include <climits>
#include <cstdlib>

const TCHAR kPathTooLong[] = _T("The path is too long.");
const TCHAR kPathNotInCodePage[] =
    _T("The path '%s' contains characters that Velmora cannot handle. Choose a file name and folder without them.");

int ParseNumber(const WCHAR* text)
{
    char ansi[2 * 256] = {0};
    // Writing at most sizeof ansi - 1 bytes keeps the last byte zero, so strtoll always finds an
    // end, even when a character needs two bytes.
    WideCharToMultiByte(CP_ACP, 0, text, -1, ansi, sizeof ansi - 1, NULL, NULL);
    long long value = strtoll(ansi, NULL, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return (int)value;
}

int ReadNumberField(CWnd& control)
{
    WCHAR text[256] = {0};
    // The count includes the terminator, so at most 254 characters reach ParseNumber.
    control.GetWindowText(text, 255);
    return ParseNumber(text);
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
