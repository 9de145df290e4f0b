// Small helpers shared by the wizard pages: string-table texts into controls
// and button requests to the sheet.
#pragma once
#include <windows.h>

#include <string>

// Size of the buffers that string-table texts are loaded into.
enum { SETUP_TEXT_CHARS = 1024 };

// Loads string `stringId` of the string table into `text`; a missing string
// gives "" and a text longer than the buffer is cut.
void LoadSetupText(UINT stringId, char (&text)[SETUP_TEXT_CHARS]);

// The same text in UTF-16, as the string table stores it, for paths that are
// handled in UTF-16.
std::basic_string<WCHAR> LoadWideSetupText(UINT stringId);

// Loads string `stringId` of the string table into the control `controlId` of
// `dialog` (a text longer than the buffer is cut).
void SetControlFromStringTable(HWND dialog, int controlId, UINT stringId);

// Asks the sheet that holds `page` to enable the wizard buttons `flags`
// (PSWIZB_BACK, PSWIZB_NEXT, PSWIZB_FINISH). Posted, so it takes effect after
// the class library has handled the current event.
void PostWizardButtons(HWND page, DWORD flags);

// True when a check box's BM_GETSTATE result shows it ticked (checked or indeterminate).
bool IsTickedState(LRESULT state);
