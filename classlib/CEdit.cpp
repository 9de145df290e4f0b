/*
 * Wrappers that send edit control messages to m_hWnd.
 */
#include "CEdit.h"

CEdit::CEdit() {}
CEdit::~CEdit() {}

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL bNoScroll)
{
    ::SendMessage(m_hWnd, EM_SETSEL, (WPARAM)nStartChar, (LPARAM)nEndChar);
    // EM_SCROLLCARET is sent only when bNoScroll is FALSE, which is the default.
    if (!bNoScroll)
        ::SendMessage(m_hWnd, EM_SCROLLCARET, 0, 0);
}
void CEdit::GetSel(int& nStartChar, int& nEndChar) const
{
    // Both start at zero, so a send that fills nothing reports an empty selection at 0.
    DWORD start = 0, end = 0;
    ::SendMessage(m_hWnd, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    nStartChar = (int)start;
    nEndChar = (int)end;
}
void CEdit::ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo)
{
    ::SendMessage(m_hWnd, EM_REPLACESEL, (WPARAM)bCanUndo, (LPARAM)lpszNewText);
}
void CEdit::SetLimitText(UINT nMax) { ::SendMessage(m_hWnd, EM_SETLIMITTEXT, (WPARAM)nMax, 0); }
BOOL CEdit::SetReadOnly(BOOL bReadOnly)
{
    // Nonzero when the control accepted the change.
    return (BOOL)::SendMessage(m_hWnd, EM_SETREADONLY, (WPARAM)bReadOnly, 0);
}
