// A dialog built from a dialog template resource.
#pragma once

#include "CWnd.h"

class CDialog : public CWnd
{
public:
    // With no parent, the application's main window (its active popup) owns
    // the dialog while it runs modally.
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = NULL);
    ~CDialog() override;

    // Runs the dialog modally; the value given to EndDialog, or -1 when the
    // dialog could not be created.
    virtual INT_PTR DoModal();
    void EndDialog(int nResult);

    // Fills list and combo boxes from the template's initialisation data, then
    // binds the controls (DoDataExchange). TRUE: focus to the first tab stop.
    virtual BOOL OnInitDialog();
    // IDOK: ends the dialog with IDOK. IDCANCEL: ends it with IDCANCEL.
    virtual void OnOK();
    virtual void OnCancel();

    UINT m_nIDHelp;             // the template id
    LPCTSTR m_lpszTemplateName; // MAKEINTRESOURCE of the template id
    CWnd* m_pParentWnd;

protected:
    CDialog();
    // Applies the template's initialisation data (list and combo box strings).
    BOOL ExecuteDlgInit(LPCTSTR lpszResourceName);
    // Attaches the dialog object to its window as it is initialised.
    void AttachDialogWindow(HWND hWnd);

    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()
};
