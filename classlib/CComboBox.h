// A combo box control.
#pragma once

#include "CWnd.h"

// Wraps the combo box whose handle is m_hWnd. Each member sends one CB_ message, except GetLBText,
// which asks for the length before it copies.
class CComboBox : public CWnd
{
public:
    CComboBox();
    ~CComboBox() override;

    int GetCount() const;
    int GetCurSel() const;                  // CB_ERR when nothing is selected
    int SetCurSel(int nSelect);
    int AddString(LPCTSTR lpszString);
    int InsertString(int nIndex, LPCTSTR lpszString);
    int DeleteString(UINT nIndex);
    void ResetContent();
    int GetLBTextLen(int nIndex) const;
    void GetLBText(int nIndex, CString& rString) const;
};
