// Third wizard page: the destination folder, with a default under the
// program-files folder, the shell's folder browser and a check on Next that
// the folder can exist.
#pragma once
#include "ClassLib.h"

// The destination folder as typed on this page at the last Next; read by the
// installation when Finish is pressed.
extern CString g_strTargetDir;

class CServerSetupPage : public CPropertyPage {
    DECLARE_DYNCREATE(CServerSetupPage)
public:
    CServerSetupPage();
    virtual ~CServerSetupPage();

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual BOOL OnInitDialog();
    virtual LRESULT OnWizardNext();
    void OnBrowse();

    DECLARE_MESSAGE_MAP()
};
