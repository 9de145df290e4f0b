/*
 * Fills a PROPSHEETPAGE for each page and routes the sheet's notifications to overridable
 * handlers. Construct stores the page object in m_psp.lParam and names PageDialogProc as the
 * dialog procedure. When the sheet creates the page window, PageDialogProc reads the object back
 * from that lParam at WM_INITDIALOG and attaches the window. OnNotify then turns handler results
 * into the values the sheet expects.
 */
#include "CPropertyPage.h"
#include "Afx.h"

CPropertyPage::CPropertyPage()
{
    Construct(0, 0);
}

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption)
{
    Construct(nIDTemplate, nIDCaption);
}

CPropertyPage::~CPropertyPage() {}

void CPropertyPage::Construct(UINT nIDTemplate, UINT nIDCaption)
{
    m_nIDHelp = nIDTemplate;
    m_lpszTemplateName = MAKEINTRESOURCE(nIDTemplate);
    // Zeroing first leaves every field not set below at 0.
    ZeroMemory(&m_psp, sizeof(m_psp));
    m_psp.dwSize = sizeof(m_psp);
    m_psp.dwFlags = PSP_HASHELP;
    m_psp.hInstance = AfxFindResourceHandle(m_lpszTemplateName, RT_DIALOG);
    m_psp.pszTemplate = m_lpszTemplateName;
    m_psp.pfnDlgProc = &CPropertyPage::PageDialogProc;
    m_psp.lParam = (LPARAM)this;
    m_strCaption.Empty();
    if (nIDCaption != 0 && m_strCaption.LoadString(nIDCaption))
    {
        m_psp.dwFlags |= PSP_USETITLE;
        // pszTitle points into m_strCaption's buffer, so the caption must not change while a sheet
        // uses the page.
        m_psp.pszTitle = m_strCaption;
    }
}

BOOL CPropertyPage::OnSetActive() { return TRUE; }
LRESULT CPropertyPage::OnWizardBack() { return 0; }
LRESULT CPropertyPage::OnWizardNext() { return 0; }
BOOL CPropertyPage::OnWizardFinish() { return TRUE; }
void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}

BOOL CPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const NMHDR* nm = reinterpret_cast<const NMHDR*>(lParam);
    switch (nm->code)
    {
    case PSN_SETACTIVE:
        *pResult = OnSetActive() ? 0 : -1;
        return TRUE;
    case PSN_WIZBACK:
        *pResult = OnWizardBack();
        return TRUE;
    case PSN_WIZNEXT:
        *pResult = OnWizardNext();
        return TRUE;
    case PSN_WIZFINISH:
        // Nonzero keeps the wizard open.
        *pResult = OnWizardFinish() ? FALSE : TRUE;
        return TRUE;
    default:
        return CDialog::OnNotify(wParam, lParam, pResult);
    }
}

INT_PTR CALLBACK CPropertyPage::PageDialogProc(HWND hWnd, UINT message, WPARAM, LPARAM lParam)
{
    // Other messages return FALSE, which lets the dialog manager process them by default.
    if (message != WM_INITDIALOG)
        return FALSE;
    // The sheet hands over its copy of the page's PROPSHEETPAGE.
    const PROPSHEETPAGE* psp = reinterpret_cast<const PROPSHEETPAGE*>(lParam);
    CPropertyPage* pPage = reinterpret_cast<CPropertyPage*>(psp->lParam);
    pPage->AttachDialogWindow(hWnd);
    return pPage->OnInitDialog();
}
