// Text helpers of the converter's dialog: number fields, paths for the engine
// and the splitting of an output path for its chooser.
#pragma once
#include "AnsiPath.h"
#include "ClassLib.h"

// The number at the start of a text, read in the ANSI code page: optional white
// space and sign, then decimal digits; anything else reads as 0. Values outside
// the 32-bit range stop at its nearest end.
int ParseNumber(const WCHAR* text);

// The number at the start of a control's text (ParseNumber); only the first
// 254 characters of the text count.
int ReadNumberField(CWnd& control);

// Shown when a path does not fit the fields it must pass through.
extern const TCHAR kPathTooLong[];
// Shown, with the path for %s, when the ANSI code page cannot hold a path exactly.
extern const TCHAR kPathNotInCodePage[];

// Splits a path at its last backslash into the folder (with the backslash) and
// the name; without a backslash, a path with a "." is a name, else a folder.
void SplitPath(const CString& path, CString& folder, CString& name);
