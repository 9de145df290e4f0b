// A page of a property sheet or wizard, built from a dialog template. The
// sheet creates the page's window the first time the page is shown and keeps
// it until the sheet closes.
#pragma once

#include "CDialog.h"

class CPropertyPage : public CDialog
{
public:
    CPropertyPage();
    // nIDCaption: string resource id of the page's title, 0 for the template's.
    explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
    ~CPropertyPage() override;

    // Sets the page up afresh (flags included) for the template and title.
    void Construct(UINT nIDTemplate, UINT nIDCaption = 0);

    // The page's PROPSHEETPAGE; PSP_HASHELP is set by default.
    PROPSHEETPAGE m_psp;

    // The page is being shown: TRUE to accept.
    virtual BOOL OnSetActive();
    // Back / Next pressed in a wizard: 0 for the neighbouring page, -1 to
    // stay, or the template id of the page to go to.
    virtual LRESULT OnWizardBack();
    virtual LRESULT OnWizardNext();
    // Finish pressed in a wizard: TRUE lets the wizard close.
    virtual BOOL OnWizardFinish();

    // A page does not end on IDOK/IDCANCEL; the sheet owns those buttons.
    void OnOK() override;
    void OnCancel() override;

protected:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    static INT_PTR CALLBACK PageDialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

    CString m_strCaption;
};
