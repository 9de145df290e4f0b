/*
 * Two probes of a path: GetFileSize64 opens the file for shared reading to take its size, while
 * OutputHasContent reads only the folder entry, so a file another program holds is still judged by
 * its size.
 */
#include "FileSize.h"

LONGLONG GetFileSize64(LPCWSTR path)
{
    // OPEN_EXISTING never creates the file, so probing a name leaves nothing behind.
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    LARGE_INTEGER size;
    LONGLONG result = GetFileSizeEx(file, &size) ? size.QuadPart : -1;
    CloseHandle(file);
    return result;
}

bool OutputHasContent(LPCWSTR path)
{
    WIN32_FILE_ATTRIBUTE_DATA entry;
    if (!GetFileAttributesExW(path, GetFileExInfoStandard, &entry)) {
        // Only a name that is not there, or cannot be there, has no content.
        switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_INVALID_DRIVE:
            return false;
        default:
            return true;
        }
    }
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return false;
    // The size comes in two 32-bit halves; either half being nonzero means at least one byte.
    return entry.nFileSizeHigh != 0 || entry.nFileSizeLow != 0;
}
