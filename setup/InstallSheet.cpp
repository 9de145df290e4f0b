#include "InstallSheet.h"
#include "resource.h"

IMPLEMENT_DYNAMIC(CInstallSheet, CPropertySheet)

BEGIN_MESSAGE_MAP(CInstallSheet, CPropertySheet)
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
    // Cancel asks first; any answer but Yes keeps the wizard where it is.
    if (wParam == IDCANCEL && AfxMessageBox(IDS_CANCEL_QUESTION, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return TRUE;
    return CPropertySheet::OnCommand(wParam, lParam);
}
