/*
 * Reads string-table texts from the program's own module, either ANSI into caller buffers or
 * UTF-16 into a returned string, and sends wizard-button requests to the page's parent window,
 * which is the sheet.
 */
#include "PageText.h"

#include <commctrl.h>

void LoadSetupText(UINT stringId, char (&text)[SETUP_TEXT_CHARS])
{
    // A zero result (missing string) would leave the buffer unset, so it is made empty here.
    if (LoadStringA(GetModuleHandleA(NULL), stringId, text, SETUP_TEXT_CHARS) <= 0)
        text[0] = '\0';
}

std::basic_string<WCHAR> LoadWideSetupText(UINT stringId)
{
    WCHAR text[SETUP_TEXT_CHARS];
    if (LoadStringW(GetModuleHandleA(NULL), stringId, text, SETUP_TEXT_CHARS) <= 0)
        text[0] = 0;
    return text;
}

void SetControlFromStringTable(HWND dialog, int controlId, UINT stringId)
{
    char text[SETUP_TEXT_CHARS];
    LoadSetupText(stringId, text);
    SetDlgItemTextA(dialog, controlId, text);
}

void PostWizardButtons(HWND page, DWORD flags)
{
    PostMessageA(GetParent(page), PSM_SETWIZBUTTONS, 0, flags);
}

bool IsTickedState(LRESULT state)
{
    // An indeterminate box counts as ticked, just like a checked one.
    return (state & (BST_CHECKED | BST_INDETERMINATE)) != 0;
}
