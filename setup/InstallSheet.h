// The installation wizard: four pages (welcome, licence, destination folder,
// finish) that ask before a cancel ends the setup.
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

    CWelcomePage m_welcomePage;
    CLicensePage m_licensePage;
    CServerSetupPage m_serverSetupPage;
    CFinishPage m_finishPage;

    DECLARE_MESSAGE_MAP()
};
