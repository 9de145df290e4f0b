// The setup program's application object: runs the installation wizard as its
// only window and ends when the wizard closes.
#pragma once
#include "ClassLib.h"

class CInstallApp : public CWinApp {
public:
    CInstallApp();
    virtual ~CInstallApp();
    virtual BOOL InitInstance();

protected:
    DECLARE_MESSAGE_MAP()
};
