#include "InstallSheet.h"
#include "resource.h"

IMPLEMENT_DYNAMIC(CInstallSheet, CPropertySheet)

BEGIN_MESSAGE_MAP(CInstallSheet, CPropertySheet)
    ON_WM_SYSCOMMAND()
    ON_WM_CLOSE()
END_MESSAGE_MAP()

CInstallSheet::CInstallSheet(LPCSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(pszCaption, pParentWnd, iSelectPage)
{
    struct PageSetup {
        CPropertyPage* page;
        UINT templateId;
        UINT titleId;
    };
    const PageSetup pages[] = {
        {&m_welcomePage, IDD_WELCOME_PAGE, IDS_TITLE_WELCOME},
        {&m_licensePage, IDD_LICENSE_PAGE, IDS_TITLE_LICENSE},
        {&m_serverSetupPage, IDD_SERVER_SETUP_PAGE, IDS_TITLE_SERVER_SETUP},
        {&m_finishPage, IDD_FINISH_PAGE, IDS_TITLE_FINISH},
    };
    for (const PageSetup& p : pages) {
        p.page->Construct(p.templateId, p.titleId);
        p.page->m_psp.dwFlags &= ~PSP_HASHELP;
    }

    // Wizard mode without Apply and Help buttons.
    m_psh.dwFlags |= PSH_WIZARD | PSH_NOAPPLYNOW | PSH_USEHICON;
    m_psh.dwFlags &= ~PSH_HASHELP;

    for (const PageSetup& p : pages)
        AddPage(p.page);
}

CInstallSheet::~CInstallSheet()
{
}

BOOL CInstallSheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Cancel asks first; any answer but Yes keeps the wizard where it is. A
    // further cancel or close that arrives while the question is shown (a
    // second Alt+F4 queued behind the first) is dropped, so it is asked once.
    if (wParam == IDCANCEL) {
        if (m_bAskingToCancel)
            return TRUE;
        m_bAskingToCancel = true;
        int answer = AfxMessageBox(IDS_CANCEL_QUESTION, MB_YESNO | MB_ICONQUESTION);
        m_bAskingToCancel = false;
        if (answer != IDYES)
            return TRUE;
    }
    return CPropertySheet::OnCommand(wParam, lParam);
}

// The close box, Alt+F4 and the system menu's Close come as SC_CLOSE, which
// the default processing turns into WM_CLOSE, and the property sheet cancels
// on WM_CLOSE without a command. Both take the Cancel button's road instead,
// so the question is asked in OnCommand alone.
void CInstallSheet::OnSysCommand(UINT nID, LPARAM lParam)
{
    if ((nID & 0xFFF0) == SC_CLOSE)
        OnClose();
    else
        CPropertySheet::OnSysCommand(nID, lParam);
}

void CInstallSheet::OnClose()
{
    SendMessage(WM_COMMAND, IDCANCEL, reinterpret_cast<LPARAM>(::GetDlgItem(m_hWnd, IDCANCEL)));
}
