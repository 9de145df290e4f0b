// Last wizard page: offers to start the converter after installing. Finish
// runs the installation (OnWizardFinish, in InstallationRun.cpp).
#pragma once
#include "ClassLib.h"

class CFinishPage : public CPropertyPage {
    DECLARE_DYNCREATE(CFinishPage)
public:
    CFinishPage();
    virtual ~CFinishPage();

    // "Launch Velmora": ticked (BM_GETSTATE & 0x3) when Finish is pressed
    // means the converter is started after the installation.
    CButton m_launchCheck;

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual BOOL OnInitDialog();
    virtual BOOL OnSetActive();
    virtual LRESULT OnWizardBack();
    virtual BOOL OnWizardFinish();

    DECLARE_MESSAGE_MAP()
};
