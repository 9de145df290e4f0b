// First wizard page: greets the user; only Next is offered.
#pragma once
#include "ClassLib.h"

class CWelcomePage : public CPropertyPage {
    DECLARE_DYNCREATE(CWelcomePage)
public:
    CWelcomePage();
    virtual ~CWelcomePage();

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual BOOL OnInitDialog();
    virtual BOOL OnSetActive();

    DECLARE_MESSAGE_MAP()
};
