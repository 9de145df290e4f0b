// The converter's file-size probe.
#pragma once
#include <windows.h>

// Size of the file in bytes, or -1 when it cannot be opened for shared reading
// (missing, a folder, held open for writing, no permission, empty or bad path).
LONGLONG GetFileSize64(LPCWSTR path);

// Whether replacing the file at this path could lose a user's data. Goes by
// the folder's entry for it, without opening it, so a file that another
// program holds open (even without sharing it for reading) is seen alike:
// true for a file with content and wherever the entry cannot be read (no
// access to the folder, a file the system keeps to itself, a share that does
// not answer); false when nothing is or can be there (a missing file or
// folder, an empty or malformed name), an empty file or a folder.
bool OutputHasContent(LPCWSTR path);
