// An edit control.
#pragma once

#include "CWnd.h"

// By default, SetSel scrolls the caret into view, ReplaceSel is not undoable and SetReadOnly turns
// read-only on.
class CEdit : public CWnd
{
public:
    CEdit();
    ~CEdit() override;

    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
    void GetSel(int& nStartChar, int& nEndChar) const;
    void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE);
    void SetLimitText(UINT nMax);
    BOOL SetReadOnly(BOOL bReadOnly = TRUE);
};
