// The installation wizard: four pages (welcome, licence, destination folder,
// finish) that ask before a cancel or a close ends the setup.
#pragma once
#include "ClassLib.h"
#include "FinishPage.h"
#include "LicensePage.h"
#include "ServerSetupPage.h"
#include "WelcomePage.h"

class CInstallSheet : public CPropertySheet {
    DECLARE_DYNAMIC(CInstallSheet)
public:
    CInstallSheet(LPCSTR pszCaption, CWnd* pParentWnd = NULL, UINT iSelectPage = 0);
    virtual ~CInstallSheet();

protected:
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg void OnClose();

    CWelcomePage m_welcomePage;
    CLicensePage m_licensePage;
    CServerSetupPage m_serverSetupPage;
    CFinishPage m_finishPage;

private:
    bool m_bAskingToCancel = false; // the cancel question is on the screen

    DECLARE_MESSAGE_MAP()
};
