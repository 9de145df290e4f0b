// Text helpers of the converter's dialog: number fields, paths for the engine
// and the splitting of an output path for its chooser.
#pragma once
#include "ClassLib.h"

// The number at the start of a text, read in the ANSI code page: optional white
// space and sign, then decimal digits; anything else reads as 0. Values outside
// the 32-bit range stop at its nearest end.
int ParseNumber(const WCHAR* text);

// Shown when a path does not fit the fields it must pass through.
extern const TCHAR kPathTooLong[];
// Shown, with the path for %s, when the ANSI code page cannot hold a path exactly.
extern const TCHAR kPathNotInCodePage[];

enum AnsiPathResult { ANSI_PATH_FITS, ANSI_PATH_TOO_LONG, ANSI_PATH_NOT_IN_CODE_PAGE };

// Converts a path to the ANSI code page into a field of 260 bytes. Unless the
// whole path fits exactly, the field is left empty: a character the code page
// lacks is never replaced by a look-alike (another file's name).
AnsiPathResult ToAnsiPath(const WCHAR* path, char* field);

// Splits a path at its last backslash into the folder (with the backslash) and
// the name; without a backslash, a path with a "." is a name, else a folder.
void SplitPath(const CString& path, CString& folder, CString& name);
