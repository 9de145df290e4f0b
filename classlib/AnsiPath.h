// Paths in the system's ANSI code page, taken only when the code page holds
// them exactly. Shared by the converter (paths for the engine) and the setup
// program (the destination folder, typed or chosen with Browse).
#pragma once
#include <windows.h>

enum AnsiPathResult { ANSI_PATH_FITS, ANSI_PATH_TOO_LONG, ANSI_PATH_NOT_IN_CODE_PAGE };

// Converts a path to the ANSI code page into a field of 260 bytes. Unless the
// whole path fits exactly, the field is left empty: a character the code page
// lacks is never replaced by a look-alike (another file's name).
AnsiPathResult ToAnsiPath(const WCHAR* path, char* field);
