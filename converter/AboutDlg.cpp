/*
 * Fills the About dialog's caption and labels from the text table when the dialog is initialised,
 * and gives the e-mail link control its own colours. DoDataExchange binds m_linkEmail to that
 * control, and OnCtlColor keeps the base class's brush for every other control.
 */
#include "AboutDlg.h"
#include "TextTable.h"

CAboutDlg::CAboutDlg(CWnd* pParent)
    : CDialog(IDD_ABOUTBOX, pParent)
{
}

CAboutDlg::~CAboutDlg()
{
}

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

void CAboutDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_ABOUT_EMAIL, m_linkEmail);
}

BOOL CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    SetWindowText(g_pTextTable->GetText(TEXT("AboutCaption")));
    SetDlgItemText(IDC_ABOUT_DEVELOPMENT, g_pTextTable->GetText(TEXT("Development")));
    SetDlgItemText(IDC_ABOUT_NAME, g_pTextTable->GetText(TEXT("ProgName")));
    SetDlgItemText(IDC_ABOUT_VERSION, g_pTextTable->GetText(TEXT("Version")));
    SetDlgItemText(IDC_ABOUT_EMAIL, g_pTextTable->GetText(TEXT("Email")));
    SetDlgItemText(IDC_ABOUT_COPYRIGHT, g_pTextTable->GetText(TEXT("Copyright")));
    return TRUE;
}

HBRUSH CAboutDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    // The link's CtlColor receives this base brush, and its result replaces it.
    HBRUSH hbr = CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    // Only the e-mail link gets its own text colour.
    if (pWnd != NULL && pWnd->GetDlgCtrlID() == IDC_ABOUT_EMAIL)
        hbr = m_linkEmail.CtlColor(pDC, hbr);
    return hbr;
}
