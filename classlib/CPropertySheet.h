// A property sheet holding pages; in wizard mode (PSH_WIZARD in m_psh.dwFlags)
// it shows Back, Next/Finish and Cancel.
#pragma once

#include "CWnd.h"
#include <vector>

class CPropertyPage;

class CPropertySheet : public CWnd
{
public:
    CPropertySheet();
    explicit CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd = NULL, UINT iSelectPage = 0);
    explicit CPropertySheet(UINT nIDCaption, CWnd* pParentWnd = NULL, UINT iSelectPage = 0);
    ~CPropertySheet() override;

    // The sheet's PROPSHEETHEADER; PSH_HASHELP is set by default.
    PROPSHEETHEADER m_psh;

    void AddPage(CPropertyPage* pPage);
    int GetPageCount() const;
    CPropertyPage* GetPage(int nPage) const;
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const;
    void SetWizardMode();
    void SetWizardButtons(DWORD dwFlags);

    // Runs the sheet modally. With no parent, the application's main window
    // (its active popup) owns it. Returns IDOK (ID_WIZFINISH for a wizard)
    // after OK/Finish, IDCANCEL after Cancel, -1 when it could not be shown.
    virtual INT_PTR DoModal();

    // The sheet's commands (its buttons among them) come here first; what
    // this returns FALSE for goes on to the sheet's default processing.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CWnd* m_pParentWnd;

private:
    void CommonConstruct(CWnd* pParentWnd, UINT iSelectPage);
    static int CALLBACK SheetCallback(HWND hWnd, UINT message, LPARAM lParam);

    std::vector<CPropertyPage*> m_pages;
    CString m_strCaption;
};
