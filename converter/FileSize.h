// The converter's file-size probe.
#pragma once
#include <windows.h>

// Size of the file in bytes, or -1 when it cannot be opened for shared reading
// (missing, a folder, held open for writing, no permission, empty or bad path).
LONGLONG GetFileSize64(LPCWSTR path);
