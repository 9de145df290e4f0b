// The shortcut writer of the installation (CFinishPage::OnWizardFinish).
#pragma once
#include <windows.h>

// Writes a shell link at shortcutPath that points at targetPath, with the given
// description. Returns the result of the last step taken (saving the file).
HRESULT CreateShortcut(LPCSTR targetPath, LPCSTR shortcutPath, LPCSTR description);
