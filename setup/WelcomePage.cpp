/*
 * Fills the first wizard page's text and title from the string table once, when the dialog is
 * created, and asks the sheet for Next alone each time the page becomes active.
 */
#include "WelcomePage.h"
#include "PageText.h"
#include "resource.h"

IMPLEMENT_DYNCREATE(CWelcomePage, CPropertyPage)

BEGIN_MESSAGE_MAP(CWelcomePage, CPropertyPage)
END_MESSAGE_MAP()

CWelcomePage::CWelcomePage()
    : CPropertyPage(IDD_WELCOME_PAGE)
{
    // Without PSP_HASHELP the sheet shows no Help button for this page.
    m_psp.dwFlags &= ~PSP_HASHELP;
}

CWelcomePage::~CWelcomePage()
{
}

void CWelcomePage::DoDataExchange(CDataExchange*)
{
}

BOOL CWelcomePage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    SetControlFromStringTable(m_hWnd, IDC_WELCOME_TEXT, IDS_WELCOME_TEXT);
    char title[SETUP_TEXT_CHARS];
    LoadSetupText(IDS_TITLE_WELCOME, title);
    SetWindowText(title);
    return TRUE;
}

BOOL CWelcomePage::OnSetActive()
{
    PostWizardButtons(m_hWnd, PSWIZB_NEXT);
    return CPropertyPage::OnSetActive();
}
