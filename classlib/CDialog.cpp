#include "CDialog.h"
#include "Afx.h"
#include <string>

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog() : m_nIDHelp(0), m_lpszTemplateName(NULL), m_pParentWnd(NULL) {}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDHelp(nIDTemplate), m_lpszTemplateName(MAKEINTRESOURCE(nIDTemplate)), m_pParentWnd(pParentWnd)
{
}

CDialog::~CDialog() {}

INT_PTR CDialog::DoModal()
{
    AfxInitCommonControls();
    HWND hOwner = AfxGetSafeOwner(m_pParentWnd);
    HINSTANCE hInst = AfxFindResourceHandle(m_lpszTemplateName, RT_DIALOG);
    return ::DialogBoxParam(hInst, m_lpszTemplateName, hOwner, &CDialog::DialogProc, (LPARAM)this);
}

void CDialog::EndDialog(int nResult)
{
    ::EndDialog(m_hWnd, nResult);
}

BOOL CDialog::OnInitDialog()
{
    ExecuteDlgInit(m_lpszTemplateName);
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

BOOL CDialog::ExecuteDlgInit(LPCTSTR lpszResourceName)
{
    // Initialisation data (resource type 240): records of a control id (WORD),
    // a message (WORD), a data length (DWORD) and the data, here the 8-bit text
    // of one list entry; a control id of 0 ends the list.
    LPCTSTR kTypeDlgInit = MAKEINTRESOURCE(240);
    if (!lpszResourceName)
        return TRUE;
    HINSTANCE hInst = AfxFindResourceHandle(lpszResourceName, kTypeDlgInit);
    HRSRC hRes = ::FindResource(hInst, lpszResourceName, kTypeDlgInit);
    if (!hRes)
        return TRUE;
    DWORD size = ::SizeofResource(hInst, hRes);
    HGLOBAL hData = ::LoadResource(hInst, hRes);
    const BYTE* p = hData ? static_cast<const BYTE*>(::LockResource(hData)) : nullptr;
    if (!p)
        return FALSE;
    const BYTE* end = p + size;
    while (end - p >= 2)
    {
        WORD nIDC = (WORD)(p[0] | (p[1] << 8));
        if (nIDC == 0 || end - p < 8)
            break;
        WORD nMsg = (WORD)(p[2] | (p[3] << 8));
        DWORD nLen = (DWORD)p[4] | ((DWORD)p[5] << 8) | ((DWORD)p[6] << 16) | ((DWORD)p[7] << 24);
        p += 8;
        if (nLen > (DWORD)(end - p))
            return FALSE;
        std::string text(reinterpret_cast<const char*>(p), nLen);
        text = text.c_str();    // up to the terminating NUL
        p += nLen;
        // The 16-bit message numbers of the resource format, and today's.
        UINT msg = 0;
        if (nMsg == 0x0401 || nMsg == LB_ADDSTRING)
            msg = LB_ADDSTRING;
        else if (nMsg == 0x0403 || nMsg == CB_ADDSTRING)
            msg = CB_ADDSTRING;
        if (msg)
            ::SendDlgItemMessageA(m_hWnd, nIDC, msg, 0, (LPARAM)text.c_str());
    }
    return TRUE;
}

void CDialog::AttachDialogWindow(HWND hWnd)
{
    if (!m_hWnd)
        SubclassWindow(hWnd);
}

namespace {

// The dialog's push button that has the keyboard focus, or NULL.
HWND FocusedPushButton(HWND hDlg)
{
    HWND hFocus = ::GetFocus();
    if (!hFocus || !::IsChild(hDlg, hFocus) || !::IsWindowEnabled(hFocus))
        return NULL;
    LRESULT code = ::SendMessage(hFocus, WM_GETDLGCODE, 0, 0);
    return (code & (DLGC_UNDEFPUSHBUTTON | DLGC_DEFPUSHBUTTON)) ? hFocus : NULL;
}

} // namespace

INT_PTR CALLBACK CDialog::DialogProc(HWND hWnd, UINT message, WPARAM, LPARAM lParam)
{
    if (message == DM_GETDEFID)
    {
        // Enter presses the push button that has the focus. Wine's dialog
        // manager makes a button the default only when it moves the focus
        // there itself (Tab); a button focused by a click, or given the focus
        // back when the dialog is activated again, stays plain, and Enter then
        // asks for the default id, which is IDOK when no button is the
        // default, and would end the dialog.
        HWND hButton = FocusedPushButton(hWnd);
        if (!hButton)
            return FALSE;
        ::SetWindowLongPtr(hWnd, DWLP_MSGRESULT, MAKELONG(::GetDlgCtrlID(hButton), DC_HASDEFID));
        return TRUE;
    }
    if (message != WM_INITDIALOG)
        return FALSE;
    CDialog* pDlg = reinterpret_cast<CDialog*>(lParam);
    pDlg->AttachDialogWindow(hWnd);
    return pDlg->OnInitDialog();
}
