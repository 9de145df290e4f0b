// The shortcut writer of the installation (CFinishPage::OnWizardFinish).
#pragma once
#include <windows.h>

// Writes a shell link at shortcutPath (UTF-16: it lies in the user's profile,
// whose name the ANSI code page may not hold) that points at targetPath, with
// the given description. Returns the result of the last step taken (saving
// the file).
HRESULT CreateShortcut(LPCSTR targetPath, LPCWSTR shortcutPath, LPCSTR description);
