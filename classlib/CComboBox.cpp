/*
 * Wrappers that send combo box messages to m_hWnd. Their results, including CB_ERR, come back
 * unchanged as int.
 */
#include "CComboBox.h"

CComboBox::CComboBox() {}
CComboBox::~CComboBox() {}

int CComboBox::GetCount() const { return (int)::SendMessage(m_hWnd, CB_GETCOUNT, 0, 0); }
int CComboBox::GetCurSel() const { return (int)::SendMessage(m_hWnd, CB_GETCURSEL, 0, 0); }
int CComboBox::SetCurSel(int nSelect) { return (int)::SendMessage(m_hWnd, CB_SETCURSEL, (WPARAM)nSelect, 0); }
int CComboBox::AddString(LPCTSTR lpszString)
{
    return (int)::SendMessage(m_hWnd, CB_ADDSTRING, 0, (LPARAM)lpszString);
}
int CComboBox::InsertString(int nIndex, LPCTSTR lpszString)
{
    return (int)::SendMessage(m_hWnd, CB_INSERTSTRING, (WPARAM)nIndex, (LPARAM)lpszString);
}
int CComboBox::DeleteString(UINT nIndex) { return (int)::SendMessage(m_hWnd, CB_DELETESTRING, nIndex, 0); }
void CComboBox::ResetContent() { ::SendMessage(m_hWnd, CB_RESETCONTENT, 0, 0); }
int CComboBox::GetLBTextLen(int nIndex) const
{
    return (int)::SendMessage(m_hWnd, CB_GETLBTEXTLEN, (WPARAM)nIndex, 0);
}
void CComboBox::GetLBText(int nIndex, CString& rString) const
{
    // The length is asked first so the buffer has room for the text. CB_ERR, as for an index out
    // of range, empties the string.
    int n = GetLBTextLen(nIndex);
    if (n == CB_ERR)
    {
        rString.Empty();
        return;
    }
    n = (int)::SendMessage(m_hWnd, CB_GETLBTEXT, (WPARAM)nIndex, (LPARAM)rString.GetBuffer(n));
    // The count the control reports having copied sets the string's length. A failed copy leaves
    // the string empty.
    rString.ReleaseBuffer(n == CB_ERR ? 0 : n);
}
