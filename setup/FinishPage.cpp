/*
 * The installation wizard's last page: it fills its text and launch check box from the string
 * table, asks for Back and Finish when it becomes active, and asks for Back and Next again before
 * going back. DoDataExchange binds the check box to m_launchCheck.
 */
#include "FinishPage.h"
#include "PageText.h"
#include "resource.h"

IMPLEMENT_DYNCREATE(CFinishPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CFinishPage, CPropertyPage)
END_MESSAGE_MAP()

CFinishPage::CFinishPage()
    : CPropertyPage(IDD_FINISH_PAGE)
{
    // Without PSP_HASHELP the page shows no Help button.
    m_psp.dwFlags &= ~PSP_HASHELP;
}

CFinishPage::~CFinishPage()
{
}

void CFinishPage::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPage::DoDataExchange(pDX);
    // m_launchCheck's state decides, at Finish, whether the converter is started.
    DDX_Control(pDX, IDC_LAUNCH, m_launchCheck);
}

BOOL CFinishPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    SetControlFromStringTable(m_hWnd, IDC_FINISH_TEXT, IDS_FINISH_TEXT);
    SetControlFromStringTable(m_hWnd, IDC_LAUNCH, IDS_LAUNCH);
    return TRUE;
}

BOOL CFinishPage::OnSetActive()
{
    PostWizardButtons(m_hWnd, PSWIZB_BACK | PSWIZB_FINISH);
    return CPropertyPage::OnSetActive();
}

LRESULT CFinishPage::OnWizardBack()
{
    // The destination page shown next requests no buttons of its own.
    PostWizardButtons(m_hWnd, PSWIZB_BACK | PSWIZB_NEXT);
    return CPropertyPage::OnWizardBack();
}
