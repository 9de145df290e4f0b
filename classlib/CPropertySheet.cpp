/*
 * Collects CPropertyPage pointers, which it does not delete, and runs them as a modal property
 * sheet or wizard. DoModal builds local copies of m_psh and of each page's m_psp, so later edits
 * to those fields do not reach a sheet that is already showing. Before calling PropertySheet,
 * DoModal puts the sheet in a thread-local slot. SheetCallback takes it from there at
 * PSCB_INITIALIZED and subclasses the new window. From then on GetActiveIndex, SetWizardButtons
 * and AddPage talk to the live window.
 */
#include "CPropertySheet.h"
#include "Afx.h"
#include "CPropertyPage.h"

namespace {
// The sheet being created on this thread, attached to its window when the
// system reports the window ready.
thread_local CPropertySheet* t_pSheetInit = nullptr;
}

CPropertySheet::CPropertySheet()
{
    CommonConstruct(NULL, 0);
}

CPropertySheet::CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
{
    CommonConstruct(pParentWnd, iSelectPage);
    m_strCaption = pszCaption;
}

CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
{
    CommonConstruct(pParentWnd, iSelectPage);
    m_strCaption.LoadString(nIDCaption);
}

CPropertySheet::~CPropertySheet() {}

void CPropertySheet::CommonConstruct(CWnd* pParentWnd, UINT iSelectPage)
{
    m_pParentWnd = pParentWnd;
    ZeroMemory(&m_psh, sizeof(m_psh));
    m_psh.dwSize = sizeof(m_psh);
    // PSH_PROPSHEETPAGE makes ppsp an array of PROPSHEETPAGE structures rather than page handles.
    m_psh.dwFlags = PSH_PROPSHEETPAGE | PSH_HASHELP;
    m_psh.nStartPage = iSelectPage;
}

void CPropertySheet::AddPage(CPropertyPage* pPage)
{
    m_pages.push_back(pPage);
    // Before the sheet is open, the page only joins m_pages and DoModal picks it up. Once the
    // sheet is open, it must also be added to the live window.
    if (m_hWnd)
    {
        HPROPSHEETPAGE hPage = ::CreatePropertySheetPage(&pPage->m_psp);
        if (hPage)
            ::SendMessage(m_hWnd, PSM_ADDPAGE, 0, (LPARAM)hPage);
    }
}

int CPropertySheet::GetPageCount() const { return (int)m_pages.size(); }

CPropertyPage* CPropertySheet::GetPage(int nPage) const
{
    return (nPage >= 0 && nPage < GetPageCount()) ? m_pages[(size_t)nPage] : nullptr;
}

int CPropertySheet::GetActiveIndex() const
{
    // Before the window exists, the start page index is reported.
    if (!m_hWnd)
        return (int)m_psh.nStartPage;
    HWND hPage = (HWND)::SendMessage(m_hWnd, PSM_GETCURRENTPAGEHWND, 0, 0);
    return (int)::SendMessage(m_hWnd, PSM_HWNDTOINDEX, (WPARAM)hPage, 0);
}

CPropertyPage* CPropertySheet::GetActivePage() const
{
    return GetPage(GetActiveIndex());
}

void CPropertySheet::SetWizardMode()
{
    m_psh.dwFlags |= PSH_WIZARD;
}

void CPropertySheet::SetWizardButtons(DWORD dwFlags)
{
    ::SendMessage(m_hWnd, PSM_SETWIZBUTTONS, 0, (LPARAM)dwFlags);
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
    return CWnd::OnCommand(wParam, lParam);
}

INT_PTR CPropertySheet::DoModal()
{
    AfxInitCommonControls();
    std::vector<PROPSHEETPAGE> pages;
    for (CPropertyPage* pPage : m_pages)
        pages.push_back(pPage->m_psp);

    PROPSHEETHEADER psh = m_psh;
    psh.dwFlags |= PSH_PROPSHEETPAGE | PSH_USECALLBACK;
    // With PSH_MODELESS cleared, PropertySheet runs its own loop and returns only when the sheet
    // closes.
    psh.dwFlags &= ~(DWORD)PSH_MODELESS;
    psh.hwndParent = AfxGetSafeOwner(m_pParentWnd);
    psh.hInstance = AfxGetResourceHandle();
    if (!m_strCaption.IsEmpty())
        psh.pszCaption = m_strCaption;
    psh.nPages = (UINT)pages.size();
    psh.ppsp = pages.empty() ? nullptr : pages.data();
    psh.pfnCallback = &CPropertySheet::SheetCallback;

    // Saving and restoring the slot means a nested DoModal on the same thread leaves it as it
    // found it.
    CPropertySheet* pPrevInit = t_pSheetInit;
    t_pSheetInit = this;
    INT_PTR result = ::PropertySheet(&psh);
    t_pSheetInit = pPrevInit;

    // Wizard mode is read from m_psh. The local copy has the same PSH_WIZARD bit, because only
    // PSH_PROPSHEETPAGE, PSH_USECALLBACK and PSH_MODELESS were changed.
    if (result > 0)
        return (m_psh.dwFlags & PSH_WIZARD) ? ID_WIZFINISH : IDOK;
    return result == 0 ? IDCANCEL : -1;
}

int CALLBACK CPropertySheet::SheetCallback(HWND hWnd, UINT message, LPARAM)
{
    // The m_hWnd check keeps an attached sheet from being subclassed twice. Clearing the slot
    // first makes the callback act only once per DoModal.
    if (message == PSCB_INITIALIZED && t_pSheetInit && !t_pSheetInit->m_hWnd)
    {
        CPropertySheet* pSheet = t_pSheetInit;
        t_pSheetInit = nullptr;
        pSheet->SubclassWindow(hWnd);
    }
    return 0;
}
